// The index engine's state (see index_slots.h).
#include "index/index_slots.h"

#include "index/recovery.h"

namespace qv::idx {

namespace {
// The function-local static is built on the first call, so the state exists whichever caller comes
// first.
IndexState& StateObject() {
  static IndexState s;
  return s;
}
}  // namespace

IndexState& State() {
  return StateObject();
}

bool AreaIndexes::AnyOpen() const {
  for (int i = 1; i <= kOrders; ++i)
    if (slot[i]) return true;
  return false;
}

// A selected area outside 1 to kWorkAreaCount counts as area 1, which keeps the index Here() uses
// within the array.
int HereNumber() {
  int n = SelectedArea();
  return (n >= 1 && n <= kWorkAreaCount) ? n : 1;
}

AreaIndexes& Here() {
  return State().areas[HereNumber()];
}

// Slot 0 exists in the array but is refused like 17, so callers get nullptr for both.
IndexFile* SlotFile(int slot) {
  if (slot < 1 || slot > kOrders) return nullptr;
  return Here().slot[slot].get();
}

IndexFile& SlotRef(int slot) {
  IndexFile* f = SlotFile(slot);
  if (!f) Fail(254, "Internal error: no index in slot " + std::to_string(slot) + ".");
  return *f;
}

ModeScope::ModeScope()
    : nav_order_(State().nav_order), soft_seek_(State().soft_seek), internal_(State().internal) {}

// Also runs when a search throws, so the caller's modes survive a failure.
ModeScope::~ModeScope() {
  State().nav_order = nav_order_;
  State().soft_seek = soft_seek_;
  State().internal = internal_;
}

// FindKey passes its text through TransformKey; with the flags off, a stored key is not
// transformed twice.
PlainKeyScope::PlainKeyScope(IndexFile& f) : f_(f), soundex_(f.soundex), descending_(f.descending) {
  f.soundex = false;
  f.descending = false;
}

PlainKeyScope::~PlainKeyScope() {
  f_.soundex = soundex_;
  f_.descending = descending_;
}

// Gives 0 when nothing is held for this index, and InsertKey then appends at records_in_file.
// Clearing the number prevents its reuse.
int32_t TakeFreeNode(const IndexFile& f) {
  IndexState& s = State();
  if (s.free_node == 0 || s.free_node_file != &f) return 0;
  int32_t n = s.free_node;
  s.free_node = 0;
  s.free_node_file = nullptr;
  return n;
}

bool HoldsFreeNode(const IndexFile& f) {
  return State().free_node != 0 && State().free_node_file == &f;
}

// One number is held program-wide: a second call replaces the first, even for another index.
void SetFreeNode(const IndexFile& f, int32_t n) {
  State().free_node = n;
  State().free_node_file = &f;
}

void ForgetFreeNode(const IndexFile& f) {
  if (State().free_node_file == &f) {
    State().free_node = 0;
    State().free_node_file = nullptr;
  }
}

bool HaveTable() {
  return CurrentArea() != nullptr;
}

std::string TableName() {
  return DbfName();
}

}  // namespace qv::idx
