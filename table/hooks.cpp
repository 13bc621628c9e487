// The index and memo hook tables.
#include "table/index_hooks.h"
#include "table/memo_hooks.h"
#include "table/table_state.h"

namespace qv {

using table_internal::State;

// Copies the whole set over the old one, so a hook left empty here is not kept from an earlier
// call.
void SetIndexHooks(const IndexHooks& hooks) {
  State().index_hooks = hooks;
  State().index_installed = true;
}

void ClearIndexHooks() {
  State().index_hooks = IndexHooks{};
  State().index_installed = false;
}

bool IndexHooksInstalled() {
  return State().index_installed;
}
const IndexHooks& GetIndexHooks() {
  return State().index_hooks;
}

// An installed set may still lack this hook: the order of the tests keeps an empty one from being
// called, and the answer is then false.
bool IndexActive() {
  const table_internal::TableState& s = State();
  return s.index_installed && s.index_hooks.IndexActive && s.index_hooks.IndexActive();
}

void SetMemoHooks(const MemoHooks& hooks) {
  State().memo_hooks = hooks;
  State().memo_installed = true;
}

void ClearMemoHooks() {
  State().memo_hooks = MemoHooks{};
  State().memo_installed = false;
}

bool MemoHooksInstalled() {
  return State().memo_installed;
}
const MemoHooks& GetMemoHooks() {
  return State().memo_hooks;
}

}  // namespace qv
