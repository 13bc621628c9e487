// Pick lists: a framed, scrolling list in which the user moves a bar and chooses one
// line, over positions first..last or over the records of the current table in index
// order; PickFile builds a list of the files of a directory on it.
//
// The list box settings are program-wide and live in pick_list.cpp. While a list is
// shown the zero-based coordinate mode is on (screen_output.h) and put back after.
// Failures: -3 when the screen under the box cannot be saved; 217 "[PickFile]" when a
// file entry cannot be had (the list shows what was read).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dos_dir.h"

namespace qv {

// Record mode: SKIP(count) the current table and return the current record's line.
// Position mode: return the line of position `count`. At most 80 characters; shown
// cut or blank-padded to the box's inner width.
using PickDisplay = std::function<std::string(int32_t count)>;

void SetPickList(int x1, int y1, int x2, int y2, int flags, const std::string& title);
void SetPickColors(int list_fg, int list_bg, int bar_fg, int bar_bg);
void SetPickSaveScreen(bool on);    // default on
void SetPickSideways(bool on);      // default off: Left/Right end with -1/-2
void SetPickLetterSearch(bool on);  // default on

// All list box settings at once (corners 1-based), for a screen that changes them and
// must put them back.
struct PickListSettings {
  int x1 = 11, y1 = 11, x2 = 31, y2 = 21;
  int flags = 1;
  std::string title;
  uint8_t list_color = 0x07, bar_color = 0x70;
  bool save_screen = true, sideways = false, letter_search = true;
};
PickListSettings GetPickListSettings();
// Taken as they are (SetPickList's clamping and widening do not apply).
void SetPickListSettings(const PickListSettings& settings);

// start 0: record mode on the current table. Result: chosen position or record number,
// 0 for Esc or a right click, -1/-2 for Left/Right with sideways exit, -3 save failed.
int32_t PickList(const PickDisplay& display, int32_t first, int32_t last, int32_t start);

// spec: mask and keywords (NOEXTENSION READONLY HIDDEN SYSTEM DIRECTORY ANYFILE NORMAL
// SIZE&DATE ADDDIRECTORIES SEED=name). Returns the full path, or "" for Esc.
std::string PickFile(const std::string& spec);
// The directory entry of the file PickFile returned last.
const dos::FindEntry& PickedFileEntry();

}  // namespace qv
