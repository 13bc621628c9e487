// Node access through the NodeCache and the EndNode (see node_cache.h).
#include "index/node_cache.h"

#include "index/recovery.h"

namespace qv::idx {

void Corrupted(const IndexFile& f) {
  Fail(222, "Corrupted index file: " + f.name);
}

namespace {

// Keeps a node seen at a known depth near the root; when the cache is full it takes
// the place of the deepest node kept, if that one lies deeper.
void Keep(NodeCache& cache, const IndexNode& node, int depth) {
  const IndexState& s = State();
  if (depth == kUnknownDepth || depth > s.cache_depth) return;
  if (static_cast<int>(cache.entries.size()) >= s.cache_entries) {
    auto deepest = cache.entries.end();
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
      if (deepest == cache.entries.end() || it->second.depth > deepest->second.depth) deepest = it;
    if (deepest == cache.entries.end() || deepest->second.depth <= depth) return;
    cache.entries.erase(deepest);
  }
  cache.entries[node.node_no] = NodeCache::Entry{node, depth};
}

}  // namespace

void SetNodeCacheLimits(int entries, int depth) {
  State().cache_entries = entries > 0 ? entries : kCacheEntries;
  State().cache_depth = depth > 0 ? depth : kCacheDepth;
}

void LoadNode(int slot, int32_t n, int depth) {
  IndexFile& f = SlotRef(slot);
  if (n == -1) {
    AreaIndexes& a = Here();
    if (!a.end_node) Fail(254, "Internal error: no end node.");
    f.current = a.end_node.get();
    return;
  }
  if (n == 0)
    Fail(254, "Invalid Node Number (0) in DBF Area " + std::to_string(HereNumber()) + ", Order " +
                  std::to_string(slot) + " " + f.name);
  f.current = &f.buffer;
  if (f.cache) {
    auto it = f.cache->entries.find(n);
    if (it != f.cache->entries.end()) {
      f.buffer = it->second.node;
      return;
    }
  }
  ReadNode(f.buffer, n, f);
  if (f.cache) Keep(*f.cache, f.buffer, depth);
}

void LoadChild(int slot, int32_t child, int32_t parent, int depth) {
  LoadNode(slot, child, depth);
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
  IndexFile& f = SlotRef(slot);
  f.buffer = node;
  f.current = &f.buffer;
}

void PutNode(int slot, const IndexNode& node, int depth) {
  IndexFile& f = SlotRef(slot);
  WriteNode(node, node.node_no, f);
  if (f.cache) {
    auto it = f.cache->entries.find(node.node_no);
    if (it != f.cache->entries.end()) {
      it->second.node = node;
      if (depth != kUnknownDepth) it->second.depth = depth;
    } else {
      Keep(*f.cache, node, depth);
    }
  }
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

void CreateCache(IndexFile& f) {
  if (f.cache) Fail(254, "Internal error: Cache already allocated  (L1275).");
  f.cache = std::make_unique<NodeCache>();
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
