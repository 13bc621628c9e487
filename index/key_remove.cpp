// Removing the current node of a slot (see key_remove.h).
#include "index/key_remove.h"

#include "index/index_change.h"
#include "index/key_lookup.h"
#include "index/node_cache.h"
#include "index/recovery.h"

namespace qv::idx {

namespace {

[[noreturn]] void DeleteError(const IndexFile& f, int where) {
  Fail(254, "Error deleting node:  L:" + std::to_string(where) + " " + f.name);
}

// Puts `to` in place of `from` among the node's children; false when neither is it.
bool Relink(IndexNode& node, int32_t from, int32_t to) {
  if (node.right == from) {
    node.right = to;
    return true;
  }
  if (node.left == from) {
    node.left = to;
    return true;
  }
  return false;
}

void Free(const IndexFile& f, int32_t n, int where) {
  if (HoldsFreeNode(f)) DeleteError(f, where);
  SetFreeNode(f, n);
}

void SetParent(IndexChange& change, int slot, int32_t n, int32_t parent) {
  if (n == 0) return;
  const IndexNode child = PeekNode(slot, n);
  IndexNode moved = child;
  moved.parent = parent;
  change.Write(child, moved);
}

// Node n as it is now, and the copy to change.
struct Edit {
  IndexNode before, after;
  Edit(int slot, int32_t n) : before(PeekNode(slot, n)), after(before) {}
};

}  // namespace

void RemoveNode(int slot) {
  IndexFile& f = SlotRef(slot);
  IndexChange change(slot);
  IndexNode d = *f.current;
  if (d.node_no < 1) DeleteError(f, 1644);
  f.run_ends.Forget();  // keys may move to other nodes
  // The other memories (record_nodes.h, run_ends.h) forget what this removal makes
  // wrong: the record leaves, and what begins, ends or was reached at a node freed or
  // refilled below; a record whose key moves is remembered at its new node.
  f.record_nodes.ForgetRecord(d.rec_no);
  auto refilled = [&f](int32_t n) {
    f.record_nodes.ForgetReachedAt(n);
    f.chain_ends.ForgetNode(n);
  };
  const int32_t records = RecCount();

  // The neighbours take over as first and last key.
  if (d.rec_no == f.header.first_rec) {
    f.header.first_rec = FindNextRec();
    f.header_changed = true;
    LoadNode(slot, d.node_no);
  }
  if (d.rec_no == f.header.last_rec) {
    f.header.last_rec = FindPrevRec();
    f.header_changed = true;
    LoadNode(slot, d.node_no);
  }

  // The root keeps number 1: with at most one child it is rotated down first.
  if (d.node_no == 1 && (d.left == 0 || d.right == 0) && (d.left != 0 || d.right != 0)) {
    const bool child_right = d.right != 0;
    const int32_t c_no = child_right ? d.right : d.left;
    IndexNode c = PeekNode(slot, c_no);
    if (c.parent != 1) Corrupted(f);
    IndexNode root = c;
    root.node_no = 1;
    root.parent = 0;
    IndexNode moved = d;
    moved.node_no = c_no;
    moved.parent = 1;
    if (child_right) {
      root.left = c_no;
      root.right = c.right;
      moved.left = 0;
      moved.right = c.left;
    } else {
      root.left = c.left;
      root.right = c_no;
      moved.left = c.right;
      moved.right = 0;
    }
    refilled(1);
    f.record_nodes.Remember(c.rec_no, 1, records);
    change.Write(c, moved);
    change.Write(d, root);
    SetParent(change, slot, child_right ? c.right : c.left, 1);
    d = moved;
  }
  refilled(d.node_no);

  if (d.left == 0 && d.right == 0) {
    if (d.parent == 0) DeleteError(f, 1644);
    Edit p(slot, d.parent);
    if (!Relink(p.after, d.node_no, 0)) DeleteError(f, 1644);
    if (HoldsFreeNode(f)) DeleteError(f, 1651);
    change.Write(p.before, p.after);
    Free(f, d.node_no, 1651);
  } else if (d.left == 0 || d.right == 0) {
    const int32_t c_no = d.left != 0 ? d.left : d.right;
    if (d.parent == 0) DeleteError(f, 1686);
    Edit p(slot, d.parent);
    if (!Relink(p.after, d.node_no, c_no)) DeleteError(f, 1686);
    if (HoldsFreeNode(f)) DeleteError(f, 1692);
    SetParent(change, slot, c_no, d.parent);
    change.Write(p.before, p.after);
    Free(f, d.node_no, 1692);
  } else {
    LoadNode(slot, d.node_no);
    FindNextRec();
    IndexNode s = *f.current;
    if (s.node_no == d.node_no) DeleteError(f, 1708);
    if (s.left != 0) DeleteError(f, 1715);
    if (s.parent == 0) DeleteError(f, 1738);
    Edit p(slot, s.parent);
    if (!Relink(p.after, s.node_no, s.right)) DeleteError(f, 1738);
    if (HoldsFreeNode(f)) DeleteError(f, 1760);
    change.Write(p.before, p.after);
    SetParent(change, slot, s.right, s.parent);
    Edit dn(slot, d.node_no);
    dn.after.rec_no = s.rec_no;
    dn.after.SetKey(s.Key());
    refilled(s.node_no);
    f.record_nodes.Remember(s.rec_no, d.node_no, records);
    change.Write(dn.before, dn.after);
    Free(f, s.node_no, 1760);
  }
  LoadNode(slot, 1);
  change.Done();
}

}  // namespace qv::idx
