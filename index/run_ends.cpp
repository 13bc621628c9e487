// RunEnds, ChainEnds and ChainDescent (see run_ends.h).
#include "index/run_ends.h"

#include "index/node_cache.h"
#include "index/record_nodes.h"

namespace qv::idx {

// Remembers where long stretches of equal keys end, so that later walks through an index tree can
// skip them. Both memories are maps that are emptied when full instead of evicting single entries.
// A chain is stored twice, under its first node and under its last, and the methods that change
// one map keep the other in step. A descent moves by Next and finishes with End, and the chains it
// walked are written back through Close.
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
  // A known key has returned above, so only a new 257th key empties the map.
  if (ends_.size() >= kKeys) ends_.clear();
  ends_.emplace(std::string(key), node_no);
}

const ChainEnds::Chain* ChainEnds::Find(int32_t first) const {
  if (by_first_.empty()) return nullptr;
  auto it = by_first_.find(first);
  return it == by_first_.end() ? nullptr : &it->second;
}

void ChainEnds::Remember(int32_t first, std::string_view key, int32_t last) {
  auto it = by_first_.find(first);
  if (it != by_first_.end()) {
    // The chain gets a new end; without this erase the old last node would still lead to it.
    by_last_.erase(it->second.last);
  } else if (by_first_.size() >= kChains) {
    Forget();
  }
  // A chain ending where another one ends holds it: the other one's first node lies
  // inside this chain or this one inside that, and the one remembered last stands.
  if (auto other = by_last_.find(last); other != by_last_.end() && other->second != first)
    by_first_.erase(other->second);
  by_first_[first] = Chain{last, std::string(key)};
  by_last_[last] = first;
}

void ChainEnds::Extend(int32_t last, int32_t next) {
  auto it = by_last_.find(last);
  if (it == by_last_.end()) return;
  const int32_t first = it->second;
  // Copied because Remember replaces the entry that owns this string while reading the key through
  // a view.
  const std::string key = by_first_[first].key;
  Remember(first, key, next);
}

void ChainEnds::ForgetNode(int32_t n) {
  if (auto it = by_first_.find(n); it != by_first_.end()) {
    by_last_.erase(it->second.last);
    by_first_.erase(it);
  }
  if (auto it = by_last_.find(n); it != by_last_.end()) {
    by_first_.erase(it->second);
    by_last_.erase(it);
  }
}

void ChainEnds::Forget() {
  by_first_.clear();
  by_last_.clear();
}

ChainDescent::ChainDescent(int slot) : slot_(slot), on_(IndexMemoriesOn()) {}

void ChainDescent::Next(int32_t next, bool right, int& depth) {
  IndexFile& f = SlotRef(slot_);
  const int32_t at = f.current->node_no;
  if (!on_) {
    LoadChild(slot_, next, at, depth);
    return;
  }
  if (!right) {
    Close(at);
    LoadChild(slot_, next, at, depth);
    return;
  }
  if (first_ == 0) {
    const ChainEnds::Chain* chain = f.chain_ends.Find(at);
    if (chain != nullptr && chain->key == f.current->Key()) {
      const int32_t last = chain->last;
      if (last > 1 && last < f.records_in_file && last != at) {
        const IndexNode end = PeekNode(slot_, last);
        if (end.Key() == f.current->Key()) {
          first_ = at;
          key_.assign(f.current->Key());
          links_ = 0;
          jumped_ = true;
          depth = kUnknownDepth;
          UseNodeCopy(slot_, end);
          return;
        }
      }
      // The remembered end failed a check, so the entry is dropped and the step goes on as an
      // ordinary walk.
      f.chain_ends.ForgetNode(at);
    }
  }
  // Saved before LoadChild changes the current node, for the comparison after it.
  from_.assign(f.current->Key());
  LoadChild(slot_, next, at, depth);
  if (f.current->Key() == std::string_view(from_)) {
    if (first_ == 0) {
      first_ = at;
      key_ = from_;
      links_ = 0;
      jumped_ = false;
    }
    ++links_;
  } else {
    Close(at);
  }
}

void ChainDescent::End(int32_t at, int32_t hung) {
  if (!on_) return;
  if (hung == 0) return Close(at);
  if (first_ == 0) {
    SlotRef(slot_).chain_ends.Extend(at, hung);
    return;
  }
  ++links_;
  Close(hung);
}

void ChainDescent::Close(int32_t last) {
  if (first_ == 0) return;
  // Walking 17 equal nodes makes 16 links and is remembered; 16 nodes are not. After a jump the
  // chain is already known, so a single further link is enough to move its end.
  if (jumped_ ? links_ > 0 : links_ >= ChainEnds::kLinks)
    SlotRef(slot_).chain_ends.Remember(first_, key_, last);
  first_ = 0;
}

}  // namespace qv::idx
