// Start and reset of the index engine, and the hooks it installs (see index_init.h).
#include "index/index_init.h"

#include "index/index_change.h"
#include "index/index_file.h"
#include "index/index_sets.h"
#include "index/index_slots.h"
#include "index/key_insert.h"
#include "index/key_lookup.h"
#include "index/key_sort.h"
#include "index/recovery.h"
#include "platform/exit.h"
#include "platform/kit_reset.h"
#include "table/index_hooks.h"

namespace qv {

namespace {

using namespace idx;

// Connects the index engine to the table engine and to the end of the program. Starting shuts down
// first, then installs the exit procedure and a table of hooks through which the table engine
// reaches the indexes of the current work area. The hooks that move through keys run with
// nav_order 1, the controlling index in slot 1. Shutting down closes the indexes before it
// discards the state they live in.
void CloseAllIndexes() {
  for (int a = 1; a <= kWorkAreaCount; ++a)
    if (State().areas[a].AnyOpen()) CloseIndexes(a);
}

// The hooks run on the controlling index with the navigation Order 1.
template <class R, class F>
R OnControlling(R neutral, F&& body) {
  // The mode and the order are set inside the recovered body, so a failure there ends in
  // `neutral`. The navigation hooks pass 0, which is no record number.
  return Recover<R>(neutral, [&] {
    ModeScope modes;
    State().nav_order = 1;
    return body();
  });
}

IndexFile* Controlling() {
  return SlotFile(1);
}

void HookFind(const std::string& key) {
  FIND(key);
}
bool HookActive() {
  return Controlling() != nullptr;
}
void HookSync() {
  Recover([] { SyncIndex(); });
}
int32_t HookNext() {
  return OnControlling<int32_t>(0, [] { return FindNextRec(); });
}
int32_t HookPrev() {
  return OnControlling<int32_t>(0, [] { return FindPrevRec(); });
}
int32_t HookFirst() {
  return OnControlling<int32_t>(0, [] { return FindFirstRec(); });
}
int32_t HookLast() {
  return OnControlling<int32_t>(0, [] { return FindLastRec(); });
}
bool HookEof() {
  // Without a controlling index the answer is false, not an error.
  return Controlling() && Controlling()->eof;
}
bool HookBof() {
  return Controlling() && Controlling()->bof;
}
void HookAddKeys() {
  Recover([] { AddKeys(); });
}
std::string HookFileName(uint8_t order) {
  return IndexFileName(order);
}
void HookSaveKeys() {
  Recover([] { SaveKeys(); });
}
void HookReplaceKeys() {
  Recover([] { ReplaceKeys(); });
}
void HookMarkIndexes() {
  Recover([] { MarkOpenIndexes(); });
}
KeyMaker HookKeyMaker(uint8_t order) {
  IndexFile* f = SlotFile(order);
  // An empty slot gives an empty KeyMaker, which Set_Index_To refuses with 220.
  return f ? f->key_maker : KeyMaker();
}
void HookSetBof() {
  if (Controlling()) Controlling()->bof = true;
}
bool* HookFoundFlag() {
  return FoundFlagAddress();
}
void HookReindex() {
  REINDEX();
}
void HookCloseIndexes() {
  CloseIndexes(HereNumber());
}

}  // namespace

void InitIndex() {
  // Makes a repeated start harmless to open indexes: they are closed with their headers, and the
  // earlier exit procedure is removed before a new one is added.
  ShutdownIndex();
  idx::IndexState& s = idx::State();
  s.exit_token = AddExitProc(CloseAllIndexes);
  s.initialised = true;
  IndexHooks h;
  h.FIND = HookFind;
  h.IndexActive = HookActive;
  h.SyncIndex = HookSync;
  h.FindNextRec = HookNext;
  h.FindPrevRec = HookPrev;
  h.FindFirstRec = HookFirst;
  h.FindLastRec = HookLast;
  h.IndexEof = HookEof;
  h.IndexBof = HookBof;
  h.AddKeys = HookAddKeys;
  h.IndexFileName = HookFileName;
  h.SaveKeys = HookSaveKeys;
  h.ReplaceKeys = HookReplaceKeys;
  h.IndexKeyMaker = HookKeyMaker;
  h.SetIndexBof = HookSetBof;
  h.FoundFlag = HookFoundFlag;
  h.REINDEX = HookReindex;
  h.CloseIndexes = HookCloseIndexes;
  h.MarkIndexes = HookMarkIndexes;
  SetIndexHooks(h);
  RegisterReset("index", ShutdownIndex);
}

void ShutdownIndex() {
  idx::IndexState& s = idx::State();
  if (s.initialised) {
    // Must come before the state is replaced: destroying an IndexFile closes its handle but does
    // not write its header.
    CloseAllIndexes();
    if (s.exit_token >= 0) RemoveExitProc(s.exit_token);
    ClearIndexHooks();
  }
  s = idx::IndexState{};
  idx::SetSortMemoryCap(0);
}

}  // namespace qv
