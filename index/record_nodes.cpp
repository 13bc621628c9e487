// RecordNodes (see record_nodes.h).
#include "index/record_nodes.h"

#include <algorithm>

#include "index/index_slots.h"

namespace qv::idx {

// Record numbers index nodes_ directly, hence one place more than records. It never shrinks, so a
// repeated call keeps what is known.
void RecordNodes::Allocate(int32_t records) {
  allocated_ = true;
  if (records > 0 && nodes_.size() < static_cast<size_t>(records) + 1)
    nodes_.resize(static_cast<size_t>(records) + 1, 0);
}

void RecordNodes::RememberGrowing(int32_t rec, int32_t node_no, int32_t records) {
  if (!allocated_ || rec < 1 || rec > records) return;
  if (static_cast<size_t>(rec) >= nodes_.size()) {
    // Appends add one record at a time: grow by half at once, never past the table.
    const size_t grown = std::max<size_t>(rec + 1, nodes_.size() + nodes_.size() / 2);
    // With 101 places, record 101 asks for 151; a table of 120 records limits that to 121.
    nodes_.resize(std::min<size_t>(grown, static_cast<size_t>(records) + 1), 0);
  }
  nodes_[rec] = node_no;
}

int32_t RecordNodes::Reached(std::string_view key) const {
  if (reached_.empty()) return 0;
  auto it = reached_.find(std::string(key));
  return it == reached_.end() ? 0 : it->second;
}

void RecordNodes::Reach(std::string_view key, int32_t node_no) {
  if (!allocated_) return;
  auto it = reached_.find(std::string(key));
  if (it != reached_.end()) {
    it->second = node_no;
    return;
  }
  // The bound is tested only for a new key, so updating a known one never empties the map.
  if (reached_.size() >= kKeys) reached_.clear();
  reached_.emplace(std::string(key), node_no);
}

// The map is keyed by key, so finding a node takes a pass over all entries, at most kKeys.
void RecordNodes::ForgetReachedAt(int32_t n) {
  std::erase_if(reached_, [n](const auto& e) { return e.second == n; });
}

// Allocation and size stay, so remembering goes on at once.
void RecordNodes::Forget() {
  std::fill(nodes_.begin(), nodes_.end(), 0);
  reached_.clear();
}

void SetIndexMemories(bool on) {
  State().memories = on;
}

bool IndexMemoriesOn() {
  return State().memories;
}

}  // namespace qv::idx
