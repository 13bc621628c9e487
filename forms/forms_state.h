// The one state struct of the data-entry forms (internal to forms/): the GET levels,
// the settings SayGet reads, the key procedure table and the values the input loop
// shares with callers and procedures. ShutdownForms puts it back to fresh.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/get_types.h"
#include "screen/screen_output.h"

namespace qv {

struct GetLevelTable {
  bool open = false;
  std::vector<std::unique_ptr<GetEntry>> gets;
  std::string* edit = nullptr;  // edit text of the loop running on this level
};

struct FormsState {
  bool initialized = false;
  int level = 1;
  std::array<GetLevelTable, kGetLevels + 1> levels;  // 1-6 used
  std::string left_delim, right_delim;
  bool restore_colors = true;
  bool range_message = true;
  std::array<GetProc, 55> key_procs;
  CursorShape start_cursor;
  int exit_token = -1;

  // Shared with callers and procedures.
  int8_t exit_code = 0;
  uint8_t current_get = 0;
  bool valid_ok = true;
  bool redraw = false;
  bool exit_gets = false;
  bool skip_get = false;
  uint8_t sg_next = 0;
  bool field_changed = false;
  bool insert_mode = false;
  std::string* edit_buffer = nullptr;
  std::string no_edit;  // EditBuffer outside a loop
};

FormsState& Forms();
GetLevelTable& CurrentLevel();

}  // namespace qv
