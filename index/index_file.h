// One index file: its layout on disk, the in-memory IndexFile, node I/O, opening with
// its validations, and closing.
//
// The layout on disk (header, nodes, the change mark) is index_layout.h.
//
// Ownership: the work area's slots (index_slots.h) own the IndexFile objects; the
// IndexFile owns its handle and saved key. Failures throw IndexFailure (recovery.h):
// I/O codes with "Error reading index file: " / "Error writing index file: " + name,
// 222 "Corrupted index file: " + name for a node that cannot belong to the tree (a
// number beyond the file, a record whose NodeNo or length byte disagrees, a broken
// parent link, a walk that does not end), 220 for a key length above 100, 223 for a
// wrong signature.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_layout.h"
#include "index/node_blocks.h"
#include "index/record_nodes.h"
#include "index/run_ends.h"
#include "platform/dos_files.h"
#include "platform/file_view.h"
#include "table/index_hooks.h"

namespace qv::idx {

constexpr int kOrders = 16;

// Depth of a node reached some other way than down from the root.
constexpr int kUnknownDepth = 0;

// Copies of nodes near the root of one index (node_cache.h): an open-addressing table
// by node number, twice the size of the most it may hold, with its limits fixed when it
// is created.
class NodeCache {
 public:
  struct Entry {
    IndexNode node;             // NodeNo 0: a free place
    int depth = kUnknownDepth;  // as last seen from the root (root 1)
  };
  NodeCache(int entries, int depth);
  Entry* Find(int32_t n);
  // Keeps a copy of a node not yet held, seen at `depth`; when full it takes the place
  // of the deepest node held, if that one lies deeper. False when it is not kept.
  bool Keep(const IndexNode& node, int depth);
  int Size() const { return size_; }

 private:
  size_t Home(int32_t n) const { return (static_cast<uint32_t>(n) * 2654435769u) & mask_; }
  void Erase(size_t at);

  std::vector<Entry> table_;
  size_t mask_;
  int size_ = 0;
  int entries_, depth_;
};

struct IndexFile {
  dos::Handle handle = dos::kNoHandle;
  std::string name;  // full path, as IndexFileName reports it
  uint8_t key_length = 0;
  bool descending = false;
  KeyMaker key_maker;
  uint32_t node_size = 0;
  IndexHeader header;
  IndexNode buffer;       // the current node unless it is the EndNode
  std::string saved_key;  // key of the table's current record as last remembered
  IndexNode* current = nullptr;
  bool bof = false;
  bool eof = false;
  bool header_changed = false;
  bool soundex = false;
  int32_t records_in_file = 0;       // header record included; numbers a new node
  std::unique_ptr<NodeCache> cache;  // absent when opened with NOCACHE
  NodeBlocks blocks;                 // pieces of the file read before (node_blocks.h)
  dos::FileView view;                // what nodes are read through (index_view.h)
  // Changes in progress (index_change.h): record 0 on disk carries the change mark (or
  // a mark write was tried); a change is running; the writes to linked nodes it made; a change
  // failed half-way.
  bool marked = false;
  bool mark_tried = false;  // a mark was written, perhaps only in part: close rewrites the header
  bool changing = false;
  int linked_writes = 0;
  bool in_doubt = false;
  RunEnds run_ends;          // last node of each repeating key's run (run_ends.h)
  ChainEnds chain_ends;      // last node of each long chain of equal keys (run_ends.h)
  RecordNodes record_nodes;  // each record's node, for keys that repeat (record_nodes.h)

  void ForgetMemories() {
    run_ends.Forget();
    chain_ends.Forget();
    record_nodes.Forget();
  }

  ~IndexFile();
};

// Transfers node n between a node and the file of the index in `slot` (1-16) of the
// current work area. ReadNode validates what it reads (see above), wherever it comes
// from.
//
// A node comes from the index's view of its file when it has one (index_view.h), else
// from NodeBlocks or the file.
void ReadNode(IndexNode& node, int32_t n, IndexFile& f);
void WriteNode(const IndexNode& node, int32_t n, IndexFile& f);
// Writes record 0 from the header copy and clears the header changed flag.
void WriteIndexHeader(IndexFile& f);

// Opens and validates an existing index into an empty slot of the current work area
// and positions it (slot 1: the table moves to the first visible record in key order).
void OpenIndexFile(const KeyMaker& key_maker, const std::string& name, int slot, bool use_cache,
                   bool soundex, bool descending);
// Closes the slot's index, writing a changed header first.
void CloseIndexFile(int area, int slot);

// The full name for an index file name as given: expanded, ".IND" added when it has
// no extension.
std::string IndexPathFor(const std::string& name);
// The work area (1-33) and slot holding an index of that full name, or {0, 0}.
std::pair<int, int> FindOpenIndex(const std::string& full_name);

}  // namespace qv::idx

namespace qv {

// Closes all 16 slots of a work area; a failure in one slot is left in ErrorCode and
// the others are closed all the same. AreaOrder becomes 1.
void CloseIndexes(int area);
// The full path name of the file in the slot of the current work area; "" when empty.
std::string IndexFileName(int slot);

}  // namespace qv
