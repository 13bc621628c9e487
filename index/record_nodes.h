// RecordNodes: for an index whose keys repeat, the node that holds each record's key, so
// that GO (SyncIndex) and Replace (ReplaceKeys) reach a record's node without stepping
// through the run of equal keys before it; and for each repeating key the farthest node
// of its run such a walk has reached, where the next walk in that run goes on from.
//
// The file has no map from record number to node: a walk starts at the first node of
// the key and steps through the equal keys in order until one carries the record. Every
// node it steps over is remembered here, and so is every node InsertKey writes. Walks
// start from the farthest node reached when the record is not remembered (the records
// before it in the run were all stepped over), so a run is walked about once however
// many records of it are looked for.
//
// Each open index has its own, allocated only once its keys are seen to repeat (a walk
// that steps, an insertion of a key that already occurred). Bound: one int32 per record
// of the table (4 MB at a million records), and at most kKeys farthest nodes with their
// keys.
//
// What is remembered is checked before use (the node is in the file and holds the
// record number and the key; otherwise the walk from the first node of the key runs),
// and kept true: an insertion changes no other record's node; a removal (key_remove.cpp)
// forgets the removed record and the farthest nodes it frees or refills, and points the
// record whose key it moves at its new node; the lone root of a one-record table and a
// change that failed half-way (index_change.cpp) forget everything. Closing, REINDEX
// and KitReset drop the IndexFile and this with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv::idx {

class RecordNodes {
 public:
  // At most this many keys have a farthest node; a new one beyond them starts afresh.
  static constexpr size_t kKeys = 256;

  // True once the index's keys were seen to repeat.
  bool Allocated() const { return allocated_; }
  // Starts remembering, for a table of `records` records.
  void Allocate(int32_t records);

  // The node remembered for the record, 0 for none.
  int32_t Find(int32_t rec) const {
    return rec > 0 && static_cast<size_t>(rec) < nodes_.size() ? nodes_[rec] : 0;
  }
  // Remembers the record's node; records beyond the table's `records` are not kept.
  void Remember(int32_t rec, int32_t node_no, int32_t records) {
    if (rec > 0 && rec <= records && static_cast<size_t>(rec) < nodes_.size())
      nodes_[rec] = node_no;
    else
      RememberGrowing(rec, node_no, records);
  }
  void ForgetRecord(int32_t rec) {
    if (rec > 0 && static_cast<size_t>(rec) < nodes_.size()) nodes_[rec] = 0;
  }

  // The farthest node of the key's run a walk reached, 0 for none.
  int32_t Reached(std::string_view key) const;
  void Reach(std::string_view key, int32_t node_no);
  // Forgets the farthest node of every key that is node n.
  void ForgetReachedAt(int32_t n);

  void Forget();

 private:
  void RememberGrowing(int32_t rec, int32_t node_no, int32_t records);

  bool allocated_ = false;
  std::vector<int32_t> nodes_;  // by record number; 0: not known
  std::unordered_map<std::string, int32_t> reached_;
};

// For tests: switches the index engine's memories (where records' nodes are, where runs
// and their chains of equal keys end) off, so that every search walks as if nothing were
// remembered, and on again. The engine's shutdown switches them on.
void SetIndexMemories(bool on);
bool IndexMemoriesOn();

}  // namespace qv::idx
