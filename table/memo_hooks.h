// The memo hooks: the table of routines through which the table engine reaches the
// memo unit, filled by the memo unit at its initialisation (SetMemoHooks).
//
// The table engine calls OpenMemo as the last step of USE for a table with memo
// fields, CloseMemo from CloseArea, and MemoHandle from Pack (which compacts the memo file
// with the table; PackMemoFile is the slot's name for the memo file alone); EditMemo is called by
// the browse and the input loop. Each slot acts on the current work area and is
// called only when filled; with no memo unit installed, memo fields are just block
// numbers. The memo unit keeps each area's memo file in its own state, indexed by the
// area number (SelectedArea).
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct MemoHooks {
  void (*PackMemoFile)() = nullptr;
  // The table's full file name without its extension.
  void (*OpenMemo)(const std::string& table_name_without_ext) = nullptr;
  void (*CloseMemo)() = nullptr;
  // The memo field of the record buffer (its block number, updated in place) and an
  // option text.
  void (*EditMemo)(int32_t& block, const std::string& options) = nullptr;
  // The open memo file of the current area, or -1 when it has none: Pack copies the
  // memos of the records it keeps into the new memo file in the same pass.
  int (*MemoHandle)() = nullptr;
};

void SetMemoHooks(const MemoHooks& hooks);
void ClearMemoHooks();
bool MemoHooksInstalled();
const MemoHooks& GetMemoHooks();

}  // namespace qv
