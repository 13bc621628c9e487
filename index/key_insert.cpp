// Key maintenance: SaveKeys, AddKeys, ReplaceKeys and InsertKey (see key_insert.h).
#include "index/key_insert.h"

#include "index/index_change.h"
#include "index/key_lookup.h"
#include "index/key_maker.h"
#include "index/key_remove.h"
#include "index/node_cache.h"
#include "index/record_nodes.h"
#include "index/recovery.h"
#include "table/navigation.h"

namespace qv::idx {

void SaveKeys() {
  for (int slot = 1; slot <= kOrders; ++slot) {
    IndexFile* f = SlotFile(slot);
    if (f) f->saved_key = AtEndPosition() ? std::string() : CheckedKey(*f, " [REPLACE/APPEND]");
  }
}

void AddKeys() {
  for (int slot = 1; slot <= kOrders; ++slot) {
    IndexFile* f = SlotFile(slot);
    if (!f) continue;
    std::string key = CheckedKey(*f, "");
    IndexChange change(slot);
    f->header.rec_count += 1;
    f->header_changed = true;
    InsertKey(slot, key);
    change.Done();
  }
}

namespace {

IndexNode LoneRoot(const std::string& key) {
  IndexNode n;
  n.rec_no = 1;
  n.node_no = 1;
  n.SetKey(key);
  return n;
}

}  // namespace

void InsertKey(int slot, const std::string& key) {
  IndexFile& f = SlotRef(slot);
  IndexChange change(slot);
  const int32_t table_count = RecCount();
  if (table_count == 1) {
    f.ForgetMemories();
    IndexNode root = LoneRoot(key);
    change.Write(PeekNode(slot, 1), root, 1);
    UseNodeCopy(slot, root);
    f.bof = f.eof = false;
    f.header.first_rec = f.header.last_rec = 1;
    f.header.rec_count = 1;
    f.header_changed = true;
    change.Done();
    return;
  }
  // Down to the leaf the new key hangs from: right on greater or equal. A key that
  // repeats starts at the last node of its run when that is remembered and still holds
  // the key: the walk from the root would pass it and go on the same way from there.
  // On the way, a key greater than or equal to a long chain's key jumps from its first
  // node to its last (run_ends.h).
  if (!f.cache) f.blocks.Forget();
  const bool memories = IndexMemoriesOn();
  int depth = 1;
  const int32_t run_end = memories ? f.run_ends.Find(key) : 0;
  bool repeats = false;
  if (run_end > 1 && run_end < f.records_in_file) {
    LoadNode(slot, run_end);
    repeats = f.current->Key() == key;
    if (repeats) depth = kUnknownDepth;
  }
  if (!repeats) LoadNode(slot, 1, 1);
  ChainDescent chain(slot);
  for (int64_t steps = 0;; ++steps) {
    if (steps > f.records_in_file) Corrupted(f);
    const int order = CompareKeys(key, f.current->Key());
    repeats = repeats || order == 0;
    int32_t next = order >= 0 ? f.current->right : f.current->left;
    if (next == 0) break;
    if (depth != kUnknownDepth) ++depth;
    chain.Next(next, order >= 0, depth);
  }
  const IndexNode old_leaf = *f.current;
  IndexNode leaf = old_leaf;
  const bool leaf_last = leaf.rec_no == f.header.last_rec;
  const bool leaf_first = leaf.rec_no == f.header.first_rec;

  int32_t number = TakeFreeNode(f);
  if (number == 0) number = f.records_in_file;
  const bool went_left = CompareKeys(key, leaf.Key()) < 0;
  if (went_left)
    leaf.left = number;
  else
    leaf.right = number;

  // The new node first: until the leaf links to it, no search reaches it.
  IndexNode node;
  node.rec_no = RecNo();
  node.node_no = number;
  node.parent = leaf.node_no;
  node.SetKey(key);
  change.WriteUnlinked(node, depth == kUnknownDepth ? kUnknownDepth : depth + 1);
  change.Write(old_leaf, leaf, depth);
  UseNodeCopy(slot, node);
  if (repeats) f.run_ends.Remember(key, number);
  chain.End(leaf.node_no, !went_left && leaf.Key() == key ? number : 0);
  if (repeats && memories && !f.record_nodes.Allocated()) f.record_nodes.Allocate(table_count);
  f.record_nodes.Remember(node.rec_no, number, table_count);

  if (slot != 1 && f.header.rec_count != table_count) {
    f.header.rec_count = table_count;
    f.header_changed = true;
  }
  if (leaf_last && !went_left) {
    f.header.last_rec = node.rec_no;
    f.header_changed = true;
  }
  if (leaf_first && went_left) {
    f.header.first_rec = node.rec_no;
    f.header_changed = true;
  }
  f.eof = false;
  change.Done();
}

namespace {

void ReplaceKey(int slot);

}  // namespace

void ReplaceKeys() {
  for (int slot = 1; slot <= kOrders; ++slot) {
    if (!SlotFile(slot)) continue;
    try {
      ReplaceKey(slot);
    } catch (const IndexFailure&) {
      // The record is already rewritten: this index and the ones not reached yet may
      // no longer hold its key, so none of them may open again as if in step.
      for (int rest = slot; rest <= kOrders; ++rest)
        if (IndexFile* f = SlotFile(rest)) f->in_doubt = true;
      throw;
    }
  }
}

namespace {

void ReplaceKey(int slot) {
  IndexFile& f = SlotRef(slot);
  std::string key = CheckedKey(f, " [REPLACE]");
  if (key == f.saved_key) return;
  IndexChange change(slot);
  if (RecCount() == 1) {
    f.ForgetMemories();
    IndexNode root = LoneRoot(key);
    change.Write(PeekNode(slot, 1), root, 1);
    UseNodeCopy(slot, root);
    f.saved_key = key;
    change.Done();
    return;
  }
  ModeScope modes;
  State().internal = true;
  State().soft_seek = false;
  State().nav_order = slot;
  // Only this record's own node may be removed: another record's node under the same
  // key means the index is out of step with the table.
  const RecordSearch found = FindRecordNode(f.saved_key, RecNo(), true);
  CheckTableError();
  if (found != RecordSearch::kFound)
    Fail(254, "Stored Key " + f.saved_key + " not found. " + f.name + " [REPLACE]");
  RemoveNode(slot);
  InsertKey(slot, key);
  f.saved_key = key;
  change.Done();
}

}  // namespace

}  // namespace qv::idx
