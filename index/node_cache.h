// The node access layer: LoadNode makes a node the current node of a slot, taking it
// from the index's NodeCache when the cache holds it, and the EndNode that stands for
// the position past the last key.
//
// Every open index has its own NodeCache unless it was opened with NOCACHE; the cache
// moves with its index when SET_ORDER_TO exchanges slots. It keeps up to 256 nodes
// nearest the root: every search and every insertion starts at node 1 and goes down
// one path, so the upper levels of the tree are what all of them share. A node read
// on the way down from the root at a depth of at most 8 (the root is depth 1) is kept;
// nodes reached otherwise (steps in key order, removals) are served when kept but not
// added. A balanced tree has 255 nodes in its top 8 levels, so the cache never needs
// to throw out a live upper node; when it is full (nodes that moved down after
// removals), a node nearer the root takes the place of the deepest one kept.
//
// The cache holds copies: the current node is always the index's node buffer or the
// EndNode, never a cache entry. Every write of a node goes through PutNode, which
// writes the file first and then the entry, so the cache never disagrees with the
// file, and what is on disk after each operation is exactly what it is without a
// cache. Failures throw IndexFailure (recovery.h).
#pragma once

#include <cstdint>

#include "index/index_slots.h"

namespace qv::idx {

// For tests: a smaller cache (entries, deepest level kept) to make it throw nodes out;
// 0, 0 puts kCacheEntries and kCacheDepth back (so does the engine's shutdown).
void SetNodeCacheLimits(int entries, int depth);

// Makes node n the slot's current node: -1 the EndNode, 0 an internal error (254),
// otherwise the node buffer, filled from the cache or the file. `depth` is the node's
// level below the root (root 1) when the caller came down from the root.
void LoadNode(int slot, int32_t n, int depth = kUnknownDepth);
// LoadNode of a child, checking that its Parent link names `parent`.
void LoadChild(int slot, int32_t child, int32_t parent, int depth = kUnknownDepth);
// LoadNode of the parent of `child`, checking that it has `child` as a child.
void LoadParent(int slot, int32_t parent, int32_t child);
// Reads node n into a copy (through the cache like LoadNode), leaving the current node.
IndexNode PeekNode(int slot, int32_t n);
// Makes a copy of a node the slot's current node (in its node buffer).
void UseNodeCopy(int slot, const IndexNode& node);
// Writes a node at its NodeNo and keeps the cache entry and the current node in step;
// a node written at a known depth near the root is kept as well.
void PutNode(int slot, const IndexNode& node, int depth = kUnknownDepth);

// Gives every index of the area that stands on the EndNode its own copy of it (in its
// node buffer), before the EndNode goes away or changes hands.
void DetachCurrentNodes(AreaIndexes& a);
// Gives an index its (empty) NodeCache.
void CreateCache(IndexFile& f);
IndexNode& EndNode();
// Makes the EndNode (Parent = parent) the current node of slot 1.
void UseEndNode(int32_t parent);

// Raises 222 for the slot's file.
[[noreturn]] void Corrupted(const IndexFile& f);

}  // namespace qv::idx
