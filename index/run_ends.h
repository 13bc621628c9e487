// RunEnds: for keys that repeat, the node holding the last of their equal keys in
// index order, so that InsertKey can hang a new equal key below it without walking the
// run from its first node (a run of equal keys lies in the right subtree of its first
// key and Index_On makes it a right spine as long as the run).
//
// Each open index has its own. InsertKey remembers the node it has just written when
// its key already occurred (the new node is then the last of the run) and asks before
// it descends; it still checks the node it is given (number in the file, same key) and
// falls back to the walk from the root when it does not fit. An insertion does not
// change which node ends another key's run, so inserting keeps every other entry true;
// anything else that rewrites nodes (a removal moves keys between nodes, the lone root
// of a one-record table) forgets them all. Closing, REINDEX and KitReset drop the
// IndexFile and its RunEnds with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qv::idx {

class RunEnds {
 public:
  // At most this many keys are remembered; a new one beyond them starts afresh.
  static constexpr size_t kKeys = 256;

  // The node remembered for the key, 0 for none.
  int32_t Find(std::string_view key) const;
  void Remember(std::string_view key, int32_t node_no);
  void Forget() { ends_.clear(); }
  size_t Size() const { return ends_.size(); }

 private:
  std::unordered_map<std::string, int32_t> ends_;
};

}  // namespace qv::idx
