// Key lookup and navigation in key order: FindKey and FIND, the first, last, next and
// previous keys, SyncIndex and PlaceAtEnd, and the FOUND flag.
//
// FindKey works on the navigation Order (slot 1 except while key maintenance works on
// another slot). Soft seek keeps the nearest node visited when the key is missing;
// internal mode only positions the index (no GoRecord, no visibility test, no move
// past the end). Every step is bounded: a walk that would leave the tree's order or
// revisit nodes reports 222 (node_cache.h). Internal routines throw IndexFailure; the
// public FIND and the hooks (index_init.h) are recovery points.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Searches the controlling index of the current work area for the first visible record
// whose key begins with `key` and makes it current; otherwise the table goes past its
// end. Sets the FOUND flag. Failures: 215 no table, 221 no controlling index.
void FIND(const std::string& key);
// The result of the last FIND (or of the searches of SyncIndex and ReplaceKeys).
bool Found();
bool* FoundFlagAddress();

}  // namespace qv

namespace qv::idx {

void FindKey(const std::string& key);
int32_t FindFirstRec();
int32_t FindLastRec();
int32_t FindNextRec();
int32_t FindPrevRec();
void SyncIndex();
void PlaceAtEnd();

// How FindRecordNode ended.
enum class RecordSearch { kFound, kNoKey, kNoRecord };
// Makes the node of record `rec` among the nodes holding `key` (as stored: transformed)
// the current node of the navigation Order's index, in internal mode: from the node
// remembered for the record (record_nodes.h), else by stepping through the equal keys
// from the farthest one reached before or from the first. FOUND and the index's
// beginning and end flags are left as that walk leaves them. kNoKey: no node holds the
// key; kNoRecord: none of them carries the record, and the index stands where the walk
// from the first stopped. `stop_at_last`: the walk does not step on from the last key.
RecordSearch FindRecordNode(const std::string& key, int32_t rec, bool stop_at_last);

}  // namespace qv::idx
