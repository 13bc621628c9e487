// The node access layer: LoadNode makes a node the current node of a slot, taking it
// from the NodeCache of the controlling index when there is one, and the EndNode that
// stands for the position past the last key.
//
// The NodeCache (index_slots.h) serves nodes 1-256 of slot 1: an entry is read from the
// file on first use and stays until the cache is released; every write of such a node
// goes through PutNode, which writes the file and the entry alike, so the cache never
// disagrees with the file. Failures throw IndexFailure (recovery.h).
#pragma once

#include <cstdint>

#include "index/index_slots.h"

namespace qv::idx {

// Makes node n the slot's current node: -1 the EndNode, 0 an internal error (254),
// otherwise the cache entry or the node buffer filled from the file.
void LoadNode(int slot, int32_t n);
// LoadNode of a child, checking that its Parent link names `parent`.
void LoadChild(int slot, int32_t child, int32_t parent);
// LoadNode of the parent of `child`, checking that it has `child` as a child.
void LoadParent(int slot, int32_t parent, int32_t child);
// Reads node n into a copy (through the cache like LoadNode), leaving the current node.
IndexNode PeekNode(int slot, int32_t n);
// Makes a node just read (a copy) the slot's current node again without reading it:
// its cache entry when the cache serves it, else the node buffer.
void UseNodeCopy(int slot, const IndexNode& node);
// Writes a node at its NodeNo and keeps the cache entry in step.
void PutNode(int slot, const IndexNode& node);

// Gives every index of the area its own copy of its current node (in its node buffer),
// before the NodeCache or the EndNode it may point into goes away.
void DetachCurrentNodes(AreaIndexes& a);
// Creates or releases the work area's NodeCache and EndNode.
void CreateCache(AreaIndexes& a);
void ReleaseCache(AreaIndexes& a);
IndexNode& EndNode();
// Makes the EndNode (Parent = parent) the current node of slot 1.
void UseEndNode(int32_t parent);

// Raises 222 for the slot's file.
[[noreturn]] void Corrupted(const IndexFile& f);

}  // namespace qv::idx
