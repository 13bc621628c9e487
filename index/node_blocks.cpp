// NodeBlocks (see node_blocks.h).
#include "index/node_blocks.h"

#include <cstring>

namespace qv::idx {

// Every held_ entry and last_ points into blocks_, so replacing the blocks has to empty both as
// well.
void NodeBlocks::Reset(uint32_t node_size, bool cached) {
  node_size_ = node_size;
  aligned_ = cached;
  if (cached)
    per_block_ = node_size == 0 ? 1 : static_cast<int32_t>(kBlockBytes / node_size);
  else
    per_block_ = kLoneRecords;
  // A record larger than a block still gets a block of its own: 1024 / 100 gives 10 records, 1024
  // / 2000 gives 0 and becomes 1.
  if (per_block_ < 1) per_block_ = 1;
  blocks_.clear();
  blocks_.resize(cached ? kBlocks : 1);
  held_.clear();
  next_ = 0;
  last_ = nullptr;
}

void NodeBlocks::Forget() {
  for (Block& b : blocks_) {
    b.first = -1;
    b.count = 0;
  }
  held_.clear();
  last_ = nullptr;
}

// Answers by the range a block covers, not by what was read into it, so callers compare with count
// themselves.
NodeBlocks::Block* NodeBlocks::Holding(int32_t n) {
  if (!aligned_) {
    Block& b = blocks_[0];
    return b.first >= 0 && n >= b.first && n - b.first < per_block_ ? &b : nullptr;
  }
  const int32_t first = FirstOf(n);
  if (last_ != nullptr && last_->first == first) return last_;
  auto it = held_.find(first);
  return it == held_.end() ? nullptr : it->second;
}

const uint8_t* NodeBlocks::Find(int32_t n) {
  Block* b = Holding(n);
  if (b == nullptr || n - b->first >= b->count) return nullptr;
  last_ = b;
  return b->bytes.data() + static_cast<size_t>(n - b->first) * node_size_;
}

uint8_t* NodeBlocks::Take(int32_t n) {
  Block* victim = Holding(n);
  if (victim == nullptr) {
    victim = &blocks_[next_];
    next_ = (next_ + 1) % blocks_.size();
  }
  // The block stays free until Filled names it, so a read that fails in between leaves nothing to
  // be found.
  if (victim->first >= 0) held_.erase(victim->first);
  victim->first = -1;
  victim->count = 0;
  victim->bytes.resize(static_cast<size_t>(per_block_) * node_size_);
  last_ = victim;
  return victim->bytes.data();
}

// Relies on last_ still being the block Take gave; a successful Find in between would redirect it.
void NodeBlocks::Filled(int32_t n, int32_t records) {
  if (last_ == nullptr) return;
  last_->first = FirstOf(n);
  last_->count = records;
  if (aligned_) held_[last_->first] = last_;
}

void NodeBlocks::Written(int32_t n, const uint8_t* bytes) {
  Block* b = Holding(n);
  if (b == nullptr) return;
  const int32_t at = n - b->first;
  if (at > b->count) return;  // a gap before it: the block ends where it ended
  std::memcpy(b->bytes.data() + static_cast<size_t>(at) * node_size_, bytes, node_size_);
  // With a block at 10 holding 3 records, writing 13 extends it to 4, while writing 14 first would
  // be ignored.
  if (at == b->count) ++b->count;
}

void NodeBlocks::Drop(int32_t n) {
  Block* b = Holding(n);
  if (b == nullptr) return;
  held_.erase(b->first);
  b->first = -1;
  b->count = 0;
}

}  // namespace qv::idx
