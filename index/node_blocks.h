// NodeBlocks: copies of pieces of one index file, so that reading a node below the
// NodeCache seldom costs a read of the file. A piece (block) is a run of whole node
// records starting at a multiple of the records per block (record 0 is the header, so
// block 0 holds it too, never served as a node). Index_On numbers a node's children next
// to each other and a left child's subtree right after them, so a descent that turns
// left and a walk in key order find most of their next nodes in a block already held.
//
// Each open index has its own. With a NodeCache (the index opened without NOCACHE) it
// keeps up to kBlocks blocks of about kBlockBytes (a read of one costs little more than a
// read of one node; at most about 1 MiB an index); when all are taken they are reused in
// the order they were taken. Such an index reads its nodes through its view of the file
// when it has one (index_view.h): then the blocks serve only the nodes appended since the
// view was made. Without a NodeCache it keeps a single piece of kLoneRecords records from
// the node last read from the file on, emptied whenever a search or an insertion starts
// down from the root, so that such an index (which has no view either) reads every node
// it visits below the root's piece from the file, as NOCACHE promises.
//
// The copies are write-through: WriteNode writes the file first and then the copy of a
// block that holds the node (or ends just before it, as a node appended at the end of
// the file does), so a copy never disagrees with the file. When a write fails the
// block's copy is dropped, as what reached the file is not known; a failed read keeps
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qv::idx {

class NodeBlocks {
 public:
  static constexpr uint32_t kBlockBytes = 1024;
  static constexpr int kBlocks = 1024;
  static constexpr int kLoneRecords = 16;

  // Empties the blocks and sets them up for records of node_size bytes, as many as a
  // cached index keeps or the one piece of an index without a cache.
  void Reset(uint32_t node_size, bool cached);
  // Empties the blocks.
  void Forget();
  // The first record of the block a read of record n fills.
  int32_t FirstOf(int32_t n) const { return aligned_ ? n - n % per_block_ : n; }
  int32_t PerBlock() const { return per_block_; }
  // The copy of record n, or nullptr when no block holds it.
  const uint8_t* Find(int32_t n);
  // A place for the block of record n (when all are taken, the one taken first),
  // emptied; Filled says how many records the read put in it.
  uint8_t* Take(int32_t n);
  void Filled(int32_t n, int32_t records);
  // After record n was written with these bytes: the copy follows.
  void Written(int32_t n, const uint8_t* bytes);
  // Before a failed write of record n: its block is no longer known.
  void Drop(int32_t n);

 private:
  struct Block {
    int32_t first = -1;  // -1: free
    int32_t count = 0;   // records held
    std::vector<uint8_t> bytes;
  };
  Block* Holding(int32_t n);

  uint32_t node_size_ = 0;
  int32_t per_block_ = 1;
  bool aligned_ = true;
  size_t next_ = 0;  // the block Take reuses next: blocks are reused in the order taken
  std::vector<Block> blocks_;
  std::unordered_map<int32_t, Block*> held_;  // by first record, the aligned blocks
  Block* last_ = nullptr;                     // the block Find or Take gave last
};

}  // namespace qv::idx
