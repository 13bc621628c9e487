// One change of one open index (an insertion, a removal, the move of a key), made so
// that a failure at any write leaves an index that is either as it was before the
// change, or one that the next open refuses as damaged (222) so that it is rebuilt.
//
// The mark on disk: the header is written at close, not after every change, so while
// an index has changes that are not yet in its header, record 0 on disk says so. Before
// the first node write after an open, the RecCount field of record 0 is set to -1 (a count no
// table has) and committed; at close the nodes are committed and then the real header is
// written. A process killed in between leaves the mark, and the next open fails with 222
// "Record count mismatch". Every other field of the file keeps its format.
//
// The table engine marks the indexes (MarkOpenIndexes, through a hook) before it writes
// or appends a record, so the window between the table write and the index writes is
// covered too; a change marks its index itself when nobody did.
//
// Inside one change: a new node is written before the node that links to it, so a
// failed write of the new node changes nothing reachable. When the first write to a node
// of the tree fails, the record is read back; if it still holds its old bytes the tree
// is as before, and the change's header fields and free node number are put back, so
// the real header is written at close. A failure after a linked node was changed (or a
// torn write) leaves the index in doubt: close keeps the mark, and the next open refuses
// the file.
#pragma once

#include <cstdint>

#include "index/index_file.h"

namespace qv::idx {

class IndexChange {
 public:
  // Joins the change already running on the index, if any (a move of a key is one
  // change made of a removal and an insertion).
  explicit IndexChange(int slot);
  ~IndexChange();
  IndexChange(const IndexChange&) = delete;
  IndexChange& operator=(const IndexChange&) = delete;

  // Writes a node no node of the tree links to yet.
  void WriteUnlinked(const IndexNode& node, int depth = kUnknownDepth);
  // Writes a node of the tree; `before` is what its record holds now.
  void Write(const IndexNode& before, const IndexNode& after, int depth = kUnknownDepth);
  // The change is complete.
  void Done() { done_ = true; }

 private:
  void MarkOnDisk();

  int slot_;
  IndexFile& f_;
  bool outer_;
  bool done_ = false;
  IndexHeader header_;
  bool header_changed_;
  int32_t free_node_;
  const IndexFile* free_node_file_;
};

// Writes the change mark (RecCount -1) into record 0 and commits it.
void WriteChangeMark(IndexFile& f);
// Marks every open index of the current work area that is not marked yet (the table
// engine calls it before it writes a record).
void MarkOpenIndexes();

}  // namespace qv::idx
