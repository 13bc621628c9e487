// The index hooks: the table of routines through which the table engine reaches the
// index engine, and the table-engine services the index engine calls back.
//
// The index engine fills the table once at its initialisation (SetIndexHooks); the
// table engine never includes the index engine and calls a slot only when the table
// is installed and the slot filled, so it works with no index engine at all. All
// slots act on the current work area. A slot reports failures through the shared
// error state (errors.h) like every other operation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv {

// Builds the key of the current record from its area's record buffer.
using KeyMaker = std::function<std::string()>;

// A KeyMaker that says which fields of the record buffer its key is made from: the
// numbers (1-based, in any order) of the fields whose slots it reads, and the deletion
// flag. Held in a KeyMaker (FieldsKeyMaker), it is called like any other and travels
// with it wherever the KeyMaker is copied (an open index, REINDEX). Where the index
// engine reads every record in turn (Index_On) it converts only those fields of each
// record into the buffer; the other slots keep what they held until the table is put
// back on a record. A KeyMaker that says nothing is given the whole record converted, as
// always, and so is one whose list names a field the table does not have.
struct KeyFields {
  KeyMaker make;
  std::vector<uint8_t> fields;
  std::string operator()() const { return make(); }
};

// `make` with the fields it reads.
inline KeyMaker FieldsKeyMaker(KeyMaker make, std::vector<uint8_t> fields) {
  return KeyFields{std::move(make), std::move(fields)};
}
// The fields a KeyMaker says it reads; nullptr when it says nothing.
inline const std::vector<uint8_t>* KeyMakerFields(const KeyMaker& maker) {
  const KeyFields* said = maker.target<KeyFields>();
  return said != nullptr ? &said->fields : nullptr;
}

// The slots, in their fixed order.
struct IndexHooks {
  void (*FIND)(const std::string& key) = nullptr;  // key of at most 100 characters
  bool (*IndexActive)() = nullptr;                 // the area has a controlling index
  void (*SyncIndex)() = nullptr;
  int32_t (*FindNextRec)() = nullptr;
  int32_t (*FindPrevRec)() = nullptr;
  int32_t (*FindFirstRec)() = nullptr;
  int32_t (*FindLastRec)() = nullptr;
  bool (*IndexEof)() = nullptr;
  bool (*IndexBof)() = nullptr;
  void (*AddKeys)() = nullptr;
  std::string (*IndexFileName)(uint8_t order) = nullptr;
  void (*SaveKeys)() = nullptr;
  void (*ReplaceKeys)() = nullptr;
  KeyMaker (*IndexKeyMaker)(uint8_t order) = nullptr;
  void (*SetIndexBof)() = nullptr;
  bool* (*FoundFlag)() = nullptr;
  void (*REINDEX)() = nullptr;
  void (*CloseIndexes)() = nullptr;
  // Called before a record of the area is written or appended: every open index notes
  // on disk that changes are under way, so that a process stopped between the table
  // write and the index writes leaves indexes the next open refuses.
  void (*MarkIndexes)() = nullptr;
};

// Installs the index engine's routines (marks the table installed).
void SetIndexHooks(const IndexHooks& hooks);
// Empties the table (index engine shut down).
void ClearIndexHooks();
bool IndexHooksInstalled();
const IndexHooks& GetIndexHooks();

// True when the hooks are installed and report a controlling index for the current
// area (the IndexActive slot).
bool IndexActive();

// ---- table-engine services for the index engine ----
// RecNo, RecCount (navigation.h) and DbfName (work_areas.h), and:
//
// GoRecord: ErrorCode := 0; above the record count takes the end position; from 1 up
// reads that record into the buffer (filter ignored, no index slot called); 0 or less
// sets 212 without a text; the error screen when fatal; then the relation step.
void GoRecord(int32_t n);
// True when the current area's filter accepts the record in its buffer.
bool RecordVisible();

}  // namespace qv
