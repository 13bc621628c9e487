// RunEnds (see run_ends.h).
#include "index/run_ends.h"

namespace qv::idx {

int32_t RunEnds::Find(std::string_view key) const {
  if (ends_.empty()) return 0;
  auto it = ends_.find(std::string(key));
  return it == ends_.end() ? 0 : it->second;
}

void RunEnds::Remember(std::string_view key, int32_t node_no) {
  auto it = ends_.find(std::string(key));
  if (it != ends_.end()) {
    it->second = node_no;
    return;
  }
  if (ends_.size() >= kKeys) ends_.clear();
  ends_.emplace(std::string(key), node_no);
}

}  // namespace qv::idx
