// Node access through the NodeCache and the EndNode (see node_cache.h).
#include "index/node_cache.h"

#include "index/recovery.h"

namespace qv::idx {

void Corrupted(const IndexFile& f) {
  Fail(222, "Corrupted index file: " + f.name);
}

namespace {

bool Cached(const AreaIndexes& a, int slot, int32_t n) {
  return slot == 1 && a.cache && n >= 1 && n <= kCacheEntries;
}

}  // namespace

void LoadNode(int slot, int32_t n) {
  AreaIndexes& a = Here();
  IndexFile& f = SlotRef(slot);
  if (n == -1) {
    if (!a.end_node) Fail(254, "Internal error: no end node.");
    f.current = a.end_node.get();
    return;
  }
  if (n == 0)
    Fail(254, "Invalid Node Number (0) in DBF Area " + std::to_string(HereNumber()) + ", Order " +
                  std::to_string(slot) + " " + f.name);
  if (Cached(a, slot, n)) {
    IndexNode& e = a.cache->entry[n];
    if (e.node_no == 0) ReadNode(e, n, f);
    f.current = &e;
    return;
  }
  ReadNode(f.buffer, n, f);
  f.current = &f.buffer;
}

void LoadChild(int slot, int32_t child, int32_t parent) {
  LoadNode(slot, child);
  IndexFile& f = SlotRef(slot);
  if (f.current->parent != parent) Corrupted(f);
}

void LoadParent(int slot, int32_t parent, int32_t child) {
  LoadNode(slot, parent);
  IndexFile& f = SlotRef(slot);
  if (f.current->left != child && f.current->right != child) Corrupted(f);
}

IndexNode PeekNode(int slot, int32_t n) {
  IndexFile& f = SlotRef(slot);
  IndexNode* keep = f.current;
  IndexNode keep_copy = f.buffer;
  LoadNode(slot, n);
  IndexNode copy = *f.current;
  f.buffer = keep_copy;
  f.current = keep;
  return copy;
}

void UseNodeCopy(int slot, const IndexNode& node) {
  AreaIndexes& a = Here();
  IndexFile& f = SlotRef(slot);
  if (Cached(a, slot, node.node_no) && a.cache->entry[node.node_no].node_no == node.node_no) {
    f.current = &a.cache->entry[node.node_no];
    return;
  }
  f.buffer = node;
  f.current = &f.buffer;
}

void PutNode(int slot, const IndexNode& node) {
  AreaIndexes& a = Here();
  IndexFile& f = SlotRef(slot);
  WriteNode(node, node.node_no, f);
  if (Cached(a, slot, node.node_no)) a.cache->entry[node.node_no] = node;
  if (f.current && f.current != &node && f.current->node_no == node.node_no) *f.current = node;
}

void DetachCurrentNodes(AreaIndexes& a) {
  for (int i = 1; i <= kOrders; ++i) {
    IndexFile* f = a.slot[i].get();
    if (f && f->current && f->current != &f->buffer) {
      f->buffer = *f->current;
      f->current = &f->buffer;
    }
  }
}

void CreateCache(AreaIndexes& a) {
  if (a.cache) Fail(254, "Internal error: Cache already allocated  (L1275).");
  a.cache = std::make_unique<NodeCache>();
}

void ReleaseCache(AreaIndexes& a) {
  if (a.cache) DetachCurrentNodes(a);
  a.cache.reset();
}

IndexNode& EndNode() {
  AreaIndexes& a = Here();
  if (!a.end_node) Fail(254, "Internal error: no end node.");
  return *a.end_node;
}

void UseEndNode(int32_t parent) {
  IndexNode& e = EndNode();
  e = IndexNode{};
  e.node_no = -1;
  e.parent = parent;
  SlotRef(1).current = &e;
}

}  // namespace qv::idx
