// Node access through the NodeCache and the EndNode (see node_cache.h).
#include "index/node_cache.h"

#include "index/recovery.h"

namespace qv::idx {

void Corrupted(const IndexFile& f) {
  Fail(222, "Corrupted index file: " + f.name);
}

// The table is a power of two at least twice the entries, so mask_ can wrap a probe and free
// places remain to end it: 256 entries give 512 places.
NodeCache::NodeCache(int entries, int depth) : entries_(entries), depth_(depth) {
  size_t places = 4;
  while (places < 2 * static_cast<size_t>(entries)) places *= 2;
  table_.resize(places);
  mask_ = places - 1;
}

NodeCache::Entry* NodeCache::Find(int32_t n) {
  for (size_t at = Home(n);; at = (at + 1) & mask_) {
    Entry& e = table_[at];
    if (e.node.node_no == n) return &e;
    if (e.node.node_no == 0) return nullptr;
  }
}

// Expects a node that has no entry yet, as Load and PutNode make sure with Find; a second entry
// for the same number would go stale unseen.
bool NodeCache::Keep(const IndexNode& node, int depth) {
  if (depth == kUnknownDepth || depth > depth_ || node.node_no < 1) return false;
  if (size_ >= entries_) {
    size_t deepest = table_.size();
    for (size_t at = 0; at < table_.size(); ++at)
      if (table_[at].node.node_no != 0 &&
          (deepest == table_.size() || table_[at].depth > table_[deepest].depth))
        deepest = at;
    // An equal depth does not displace: with the deepest entry at 8, a node at depth 8 is refused
    // and one at 7 takes its place.
    if (deepest == table_.size() || table_[deepest].depth <= depth) return false;
    Erase(deepest);
  }
  // The probe starts only now because Erase may have moved entries, so a place found earlier could
  // be wrong.
  size_t at = Home(node.node_no);
  while (table_[at].node.node_no != 0) at = (at + 1) & mask_;
  table_[at] = Entry{node, depth};
  ++size_;
  return true;
}

void NodeCache::Erase(size_t at) {
  // Linear probing: later entries of the same run move back so that every entry stays
  // reachable from its home place without marks for removed ones.
  table_[at].node.node_no = 0;
  --size_;
  for (size_t next = (at + 1) & mask_; table_[next].node.node_no != 0; next = (next + 1) & mask_) {
    const size_t home = Home(table_[next].node.node_no);
    // The entry may fill the hole when its home lies cyclically outside (at, next].
    const bool movable = at <= next ? (home <= at || home > next) : (home <= at && home > next);
    // With 8 places, a hole at 7 and next at 1, an entry whose home is 6 moves, but one whose home
    // is 0 stays, as a probe from 0 never passes 7. Each move opens a new hole at next, which the
    // loop then tries to fill.
    if (movable) {
      table_[at] = table_[next];
      table_[next].node.node_no = 0;
      at = next;
    }
  }
}

// CreateCache reads these limits, so caches that already exist keep the ones they were built with.
void SetNodeCacheLimits(int entries, int depth) {
  State().cache_entries = entries > 0 ? entries : kCacheEntries;
  State().cache_depth = depth > 0 ? depth : kCacheDepth;
}

namespace {

// LoadNode, giving the slot's index back.
IndexFile& Load(int slot, int32_t n, int depth) {
  IndexFile& f = SlotRef(slot);
  if (n == -1) {
    AreaIndexes& a = Here();
    if (!a.end_node) Fail(254, "Internal error: no end node.");
    f.current = a.end_node.get();
    return f;
  }
  if (n == 0)
    Fail(254, "Invalid Node Number (0) in DBF Area " + std::to_string(HereNumber()) + ", Order " +
                  std::to_string(slot) + " " + f.name);
  f.current = &f.buffer;
  if (f.cache) {
    if (const NodeCache::Entry* e = f.cache->Find(n)) {
      f.buffer = e->node;
      return f;
    }
  }
  ReadNode(f.buffer, n, f);
  // For a caller that gave no depth, Keep refuses the node, so only descents fill the cache.
  if (f.cache) f.cache->Keep(f.buffer, depth);
  return f;
}

}  // namespace

void LoadNode(int slot, int32_t n, int depth) {
  Load(slot, n, depth);
}

// The check runs after the load, so on a mismatch the child is already the slot's current node
// when 222 is thrown.
void LoadChild(int slot, int32_t child, int32_t parent, int depth) {
  IndexFile& f = Load(slot, child, depth);
  if (f.current->parent != parent) Corrupted(f);
}

void LoadParent(int slot, int32_t parent, int32_t child) {
  IndexFile& f = Load(slot, parent, kUnknownDepth);
  if (f.current->left != child && f.current->right != child) Corrupted(f);
}

// The load overwrites the node buffer, so both the buffer and the pointer are saved; the pointer
// alone would not bring back a node held in the buffer.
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
    if (NodeCache::Entry* e = f.cache->Find(node.node_no)) {
      e->node = node;
      // A write without a depth keeps the depth the entry had, which Keep goes by when it picks
      // what to throw out.
      if (depth != kUnknownDepth) e->depth = depth;
    } else {
      f.cache->Keep(node, depth);
    }
  }
  // The caller may pass the current node itself, which needs no copy; a slot standing on another
  // node is left there.
  if (f.current && f.current != &node && f.current->node_no == node.node_no) *f.current = node;
}

void DetachCurrentNodes(AreaIndexes& a) {
  for (int i = 1; i <= kOrders; ++i) {
    IndexFile* f = a.slot[i].get();
    // A current node outside the slot's own buffer is the EndNode, so this test finds the slots to
    // detach.
    if (f && f->current && f->current != &f->buffer) {
      f->buffer = *f->current;
      f->current = &f->buffer;
    }
  }
}

void CreateCache(IndexFile& f) {
  if (f.cache) Fail(254, "Internal error: Cache already allocated  (L1275).");
  f.cache = std::make_unique<NodeCache>(State().cache_entries, State().cache_depth);
}

IndexNode& EndNode() {
  AreaIndexes& a = Here();
  if (!a.end_node) Fail(254, "Internal error: no end node.");
  return *a.end_node;
}

// The area's one EndNode is overwritten in place, so any other slot still standing on it sees the
// new Parent too.
void UseEndNode(int32_t parent) {
  IndexNode& e = EndNode();
  e = IndexNode{};
  e.node_no = -1;
  e.parent = parent;
  SlotRef(1).current = &e;
}

}  // namespace qv::idx
