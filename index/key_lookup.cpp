// Key lookup and navigation in key order (see key_lookup.h).
#include "index/key_lookup.h"

#include <cstring>

#include "index/key_insert.h"
#include "index/key_maker.h"
#include "index/node_cache.h"
#include "index/recovery.h"
#include "platform/text_trim.h"
#include "table/navigation.h"

namespace qv {

bool Found() {
  return idx::State().found;
}
bool* FoundFlagAddress() {
  return &idx::State().found;
}

void FIND(const std::string& key) {
  idx::Recover([&] {
    idx::ModeScope modes;
    idx::State().soft_seek = false;
    idx::State().internal = false;
    idx::State().nav_order = 1;
    idx::FindKey(key);
  });
}

}  // namespace qv

namespace qv::idx {

namespace {

// The node's key cut to n characters, compared with a search key of n characters.
int ComparePrefix(const std::string& search, const IndexNode& node) {
  return CompareKeys(search, node.Key().substr(0, search.size()));
}

// A single descent or climb visits each node at most once; more steps than the file has
// records means the links go round in a circle.
class StepGuard {
 public:
  explicit StepGuard(const IndexFile& f) : f_(f), left_(f.records_in_file + 1) {}
  void Step() {
    if (--left_ < 0) Corrupted(f_);
  }

 private:
  const IndexFile& f_;
  int64_t left_;
};

}  // namespace

void FindKey(const std::string& search) {
  ClearError();
  IndexState& s = State();
  const int slot = s.nav_order;
  if (!HaveTable()) Fail(215, "[FIND]");
  IndexFile* fp = SlotFile(slot);
  if (!fp)
    Fail(221,
         "Index not open. while searching for \"" + search + "\" in " + TableName() + " [FIND]");
  IndexFile& f = *fp;
  s.found = false;
  if (search.empty() || RecCount() == 0) return;

  // Only the controlling index stands on the EndNode; another slot starts at the root.
  int32_t start_no = f.current ? f.current->node_no : 1;
  if (start_no == -1 && slot != 1) start_no = 1;
  int32_t candidate = start_no;
  if (!f.cache) f.blocks.Forget();
  LoadNode(slot, 1, 1);
  if (f.current->rec_no != 0) candidate = 1;

  std::string key = TransformKey(f, search);
  if (key.size() > f.key_length) key.resize(f.key_length);

  // Descend to the first key in order that begins with the search key: a match
  // remembers its node and the search goes on to its left, where any earlier match must
  // lie (the ancestors passed on the way down were all compared and did not match).
  // A search key of the full key length matches only keys equal to it, and keys equal
  // to a node's key never lie to its left: the first match is the one.
  // A greater search key goes right at every node of a chain of equal keys: it jumps from
  // a long chain's first node to its last (run_ends.h).
  const bool whole_key = key.size() == f.key_length;
  StepGuard guard(f);
  ChainDescent chain(slot);
  int32_t match = 0;
  IndexNode match_node;
  for (int depth = 1;;) {
    guard.Step();
    int c = ComparePrefix(key, *f.current);
    int32_t next;
    if (c == 0) {
      match = f.current->node_no;
      match_node = *f.current;
      next = whole_key ? 0 : f.current->left;
    } else {
      next = c > 0 ? f.current->right : f.current->left;
    }
    if (next == 0) break;
    if (depth != kUnknownDepth) ++depth;
    chain.Next(next, c > 0, depth);
    if (s.soft_seek && match == 0 && f.current->rec_no != 0) candidate = f.current->node_no;
  }
  chain.End(f.current->node_no);

  if (match != 0) {
    s.found = true;
    UseNodeCopy(slot, match_node);
    // As after stepping back through the run of matches: before the first key when the
    // match is the first key, and in any case not past the last one.
    f.bof = f.current->rec_no == f.header.first_rec;
    f.eof = false;
    if (slot == 1 && !s.internal) {
      GoRecord(f.current->rec_no);
      CheckTableError();
      while (!RecordVisible()) {
        int32_t before = f.current->node_no;
        FindNextRec();
        if (f.current->node_no == before || ComparePrefix(key, *f.current) != 0) {
          s.found = false;
          break;
        }
        GoRecord(f.current->rec_no);
        CheckTableError();
      }
      SaveKeys();
    }
  } else {
    LoadNode(slot, s.soft_seek ? candidate : start_no);
  }
  if (!s.found && !s.internal) PlaceAtEnd();
}

namespace {

int32_t FindEdge(bool first) {
  IndexState& s = State();
  IndexFile* fp = SlotFile(s.nav_order);
  if (!fp)
    Fail(221,
         first ? "Index not open. [GoTop/FindFirstRec]" : "Index not open. [GoBottom/FindLastRec]");
  IndexFile& f = *fp;
  {
    ModeScope modes;
    s.soft_seek = true;
    s.internal = true;
    // The transformation of FindKey turns the 0xFF text of a DESCENDING index into
    // 0x00, so the search always heads for the smallest (largest) stored key. SOUNDEX
    // governs DESCENDING and keeps the first byte, so there the plain text is used.
    bool complemented = f.descending && !f.soundex;
    bool low = first != complemented;
    FindKey(std::string(f.key_length, low ? '\x00' : '\xFF'));
  }
  f.bof = f.header.first_rec == 0;
  f.eof = f.header.last_rec == 0;
  return f.current->rec_no;
}

}  // namespace

int32_t FindFirstRec() {
  return FindEdge(true);
}
int32_t FindLastRec() {
  return FindEdge(false);
}

namespace {

// Makes the neighbour in key order of node `from` (the current node of the slot's index
// `f`, holding `key`) that lies in its subtree on the side of the step, whose root is
// `child`, the current node: the child, then as far as possible the other way. Keys
// may not run against the step. Gives the neighbour's key compared with `key`.
int IntoSubtree(int slot, IndexFile& f, int32_t from, int32_t child, std::string_view key,
                bool forward) {
  StepGuard guard(f);
  LoadChild(slot, child, from);
  for (int32_t away; (away = forward ? f.current->left : f.current->right) != 0;) {
    guard.Step();
    LoadChild(slot, away, f.current->node_no);
  }
  const int c = CompareKeys(f.current->Key(), key);
  if (forward ? c < 0 : c > 0) Corrupted(f);
  return c;
}

// One step in key order, forward or backward. The child on the side of the step leads
// into the subtree that holds the neighbour (then as far as possible the other way);
// without one the walk climbs to the first ancestor reached from the other side. In a
// sound tree that ancestor is also the first with a greater (forward) or smaller or
// equal (backward) key; following the links rather than the keys keeps a damaged tree
// from sending the walk round in a circle, and the keys are checked on the way.
int32_t StepInOrder(bool forward) {
  const int slot = State().nav_order;
  IndexFile& f = SlotRef(slot);
  if (RecCount() == 0) {
    f.eof = f.bof = true;
    return f.current->rec_no;
  }
  if (forward && f.current->node_no == -1) {  // past the end already
    f.eof = true;
    return f.current->rec_no;
  }
  const bool at_edge = f.current->rec_no == (forward ? f.header.last_rec : f.header.first_rec);
  f.eof = forward && at_edge;
  f.bof = !forward && at_edge;
  if (at_edge) return f.current->rec_no;
  auto toward = [forward](const IndexNode& n) { return forward ? n.right : n.left; };
  auto away = [forward](const IndexNode& n) { return forward ? n.left : n.right; };
  // Keys may not run against the direction of the step.
  auto against = [forward](const IndexNode& reached, const IndexNode& from) {
    int c = CompareKeys(reached.Key(), from.Key());
    return forward ? c < 0 : c > 0;
  };
  const IndexNode start = *f.current;
  if (toward(start) != 0) {
    IntoSubtree(slot, f, start.node_no, toward(start), start.Key(), forward);
    return f.current->rec_no;
  }
  StepGuard guard(f);
  if (!forward && start.node_no == -1) {  // the EndNode: back to the last key
    LoadNode(slot, start.parent);
    return f.current->rec_no;
  }
  if (start.parent != 0) {
    for (;;) {
      guard.Step();
      int32_t child = f.current->node_no;
      LoadParent(slot, f.current->parent, child);
      if (away(*f.current) == child) {
        bool strict =
            forward ? CompareKeys(f.current->Key(), start.Key()) <= 0 : against(*f.current, start);
        if (toward(*f.current) == child || strict) Corrupted(f);
        return f.current->rec_no;
      }
      if (f.current->parent == 0) break;
    }
    LoadNode(slot, start.node_no);
  }
  return f.current->rec_no;
}

}  // namespace

int32_t FindNextRec() {
  return StepInOrder(true);
}
int32_t FindPrevRec() {
  return StepInOrder(false);
}

namespace {

// Node n of the slot's index when it is in the file and holds the key, for the record
// (for any record when `rec` is 0).
bool HoldsRecord(int slot, int32_t n, const std::string& key, int32_t rec, IndexNode& node) {
  if (n < 1 || n >= SlotRef(slot).records_in_file) return false;
  node = PeekNode(slot, n);
  return node.Key() == key && (rec == 0 || node.rec_no == rec);
}

// Steps forward in key order from the current node while it holds `key` and not the
// record, remembering the record of every node it leaves; true when it stops on the
// record's node. `stop_at_last`: it does not step on from the last key in order.
bool WalkRun(int slot, IndexFile& f, const std::string& key, int32_t rec, bool stop_at_last) {
  RecordNodes& memo = f.record_nodes;
  const int32_t records = RecCount();
  if (f.current->Key() != key) return false;
  while (f.current->rec_no != rec && !(stop_at_last && f.current->rec_no == f.header.last_rec)) {
    // The key repeats: from here on this index remembers where records are.
    if (!memo.Allocated() && IndexMemoriesOn()) memo.Allocate(records);
    memo.Remember(f.current->rec_no, f.current->node_no, records);
    if (records > 0 && f.current->node_no > 0 && f.current->right != 0 &&
        f.current->rec_no != f.header.last_rec) {
      // The next key lies below, where a chain of equal keys always has it: the step
      // FindNextRec takes from such a node, without looking at its other cases.
      f.eof = f.bof = false;
      if (IntoSubtree(slot, f, f.current->node_no, f.current->right, key, true) != 0) return false;
      continue;
    }
    int32_t before = f.current->node_no;
    FindNextRec();
    if (f.current->node_no == before || f.current->Key() != key) return false;
  }
  return f.current->rec_no == rec;
}

// The record's node found: as the walk from the first equal key leaves the index there.
RecordSearch Arrived(IndexFile& f, const std::string& key, bool reached) {
  State().found = true;
  f.bof = f.current->rec_no == f.header.first_rec;
  f.eof = false;
  f.record_nodes.Remember(f.current->rec_no, f.current->node_no, RecCount());
  if (reached) f.record_nodes.Reach(key, f.current->node_no);
  return RecordSearch::kFound;
}

}  // namespace

RecordSearch FindRecordNode(const std::string& key, int32_t rec, bool stop_at_last) {
  IndexState& s = State();
  const int slot = s.nav_order;
  IndexFile& f = SlotRef(slot);
  RecordNodes& memo = f.record_nodes;
  bool reached = true;  // the walk from the first key goes farther than any before
  if (s.memories && memo.Allocated() && !key.empty()) {
    ClearError();
    if (!f.cache) f.blocks.Forget();
    IndexNode node;
    if (HoldsRecord(slot, memo.Find(rec), key, rec, node)) {
      UseNodeCopy(slot, node);
      return Arrived(f, key, false);
    }
    // Not met yet: it lies beyond the farthest node reached in the run, unless that was
    // taken out and its record put back elsewhere.
    if (HoldsRecord(slot, memo.Reached(key), key, 0, node)) {
      IndexNode* const keep = f.current;
      const IndexNode keep_copy = f.buffer;
      const bool bof = f.bof, eof = f.eof;
      UseNodeCopy(slot, node);
      if (WalkRun(slot, f, key, rec, stop_at_last)) return Arrived(f, key, true);
      f.buffer = keep_copy;
      f.current = keep;
      f.bof = bof;
      f.eof = eof;
      reached = false;
    }
  }
  {
    PlainKeyScope plain(f);
    FindKey(key);
  }
  if (!s.found) return RecordSearch::kNoKey;
  if (!WalkRun(slot, f, key, rec, stop_at_last)) return RecordSearch::kNoRecord;
  return Arrived(f, key, reached);
}

void SyncIndex() {
  IndexFile* fp = SlotFile(1);
  if (!fp) return;
  IndexFile& f = *fp;
  ModeScope modes;
  State().nav_order = 1;
  int32_t rec = RecNo();
  if (rec > RecCount()) {
    FindLastRec();
    f.eof = true;
    UseEndNode(f.current->node_no);
    return;
  }
  if (rec <= 0) {
    f.bof = f.eof = true;
    UseEndNode(0);
    return;
  }
  std::string key = CheckedKey(f, " [GO]");
  State().internal = true;
  switch (FindRecordNode(key, rec, false)) {
    case RecordSearch::kFound:
      return;
    case RecordSearch::kNoKey:
      Fail(212, "Key: \"" + text::TrimRight(key) + "\" not in index: " + f.name + ". [GO]");
    case RecordSearch::kNoRecord:
      Fail(212,
           "Record with key: \"" + text::TrimRight(key) + "\" not in index: " + f.name + ". [GO]");
  }
}

void PlaceAtEnd() {
  if (State().internal) return;
  IndexFile* fp = SlotFile(1);
  if (!fp) return;
  GoRecord(RecCount() + 1);
  CheckTableError();
  ModeScope modes;
  State().nav_order = 1;
  FindLastRec();
  fp->eof = true;
  UseEndNode(fp->current->node_no);
}

}  // namespace qv::idx
