// Key maintenance on every record the table engine writes: SaveKeys remembers the key
// of the current record in every open index, AddKeys inserts the key of an appended
// record, ReplaceKeys moves the node of a rewritten record in every index whose key
// changed. InsertKey attaches a new leaf (equal keys go right, after the existing
// ones); nothing rebalances the tree until the next build.
//
// The header's FirstRecNo, LastRecNo and RecCount change in memory and reach the file
// at close. A failure throws IndexFailure; slots already updated stay updated.
#pragma once

#include <string>

namespace qv::idx {

void SaveKeys();
void AddKeys();
void ReplaceKeys();
// Inserts key with the table's current RecNo into the slot's tree; the new node
// becomes the slot's current node.
void InsertKey(int slot, const std::string& key);

}  // namespace qv::idx
