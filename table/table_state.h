// The table engine's state, in one place: the work-area slots, the current area, the
// hook tables and the table-file settings. Internal to the table engine.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "table/dbf_file.h"
#include "table/in_use.h"
#include "table/index_hooks.h"
#include "table/memo_hooks.h"
#include "table/work_areas.h"

namespace qv::table_internal {

struct TableState {
  std::array<std::unique_ptr<WorkArea>, kWorkAreaCount + 1> areas;  // [0] unused
  uint8_t current = 1;
  IndexHooks index_hooks;
  bool index_installed = false;
  MemoHooks memo_hooks;
  bool memo_installed = false;
  bool auto_flush = false;
  dos::OpenMode open_mode = dos::OpenMode::kReadWrite;
  FileInUse file_in_use;      // the last file found held by another program
  std::string write_refusal;  // the text of the last open refused for writing
  ReadProgressHook progress = nullptr;
  bool exit_proc_added = false;
};

TableState& State();

}  // namespace qv::table_internal
