// The screen kit's state, all in one place (internal to screen/).
//
// Each unit of the kit owns one member of ScreenKit; its Shutdown assigns a fresh
// value to that member, so a kit reset leaves everything as at program start. Nothing
// outside screen/ includes this header.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/dos_dir.h"
#include "screen/input_events.h"
#include "screen/menu.h"
#include "screen/pick_list.h"
#include "screen/screen_output.h"
#include "screen/window_stack.h"

namespace qv::screen_internal {

struct ColorSet {
  uint8_t normal, enhanced, selected, text_attr;
};

struct OutputState {
  bool initialised = false;
  uint8_t normal = 0x07;
  uint8_t enhanced = 0x70;
  uint8_t selected = 0x00;
  uint8_t shadow = 0x08;
  std::vector<ColorSet> colors;
  bool clear_inside = true;
  int explode_mode = 2;
  int explode_delay = 20;
  bool zero_based = false;
  uint8_t normal_start = 6, normal_end = 7;  // cursor shapes
  uint8_t insert_start = 4, insert_end = 7;
  uint8_t start_shape_start = 6, start_shape_end = 7;  // in force at start
  bool cursor_visible = true;
  bool insert_mode = false;
  int beep_hz = 550, beep_tones = 0, beep_ms = 100;
  int exit_token = -1;
};

struct MouseRegion {
  int x1, y1, x2, y2;
  int id;
  uint8_t mask;
  bool released_before = false;
  uint32_t last_release = 0;
};

struct SavedMouse {
  std::vector<MouseRegion> regions;
  bool active;
  int pointer_x, pointer_y;
  uint32_t list = 0;  // the number of the saved region list
};

struct InputState {
  bool initialised = false;
  bool use_mouse = true;
  bool present = false;
  int buttons = 0;
  bool left_handed = false;
  bool move_pointer = false;
  int double_click_ticks = 5;
  int hidden = 0;  // pointer-hidden counter
  bool pointer_shown = false;
  bool active = false;
  std::vector<MouseRegion> regions;  // newest last; searched from the back
  std::vector<SavedMouse> stack;
  uint8_t prev_buttons = 0;  // driver bits of the previous report
  // Each region list pushed gets a number of its own (0: none). A button's release
  // counts only in the list that was active when the button went down, so a click
  // whose press ended a dialog does not act again in the screen behind it.
  uint32_t list = 1, lists_made = 1;
  uint32_t press_list[3] = {0, 0, 0};  // per button: the list its press was seen in
  uint8_t last_buttons = 0;            // driver bits of the last report seen
  int last_x = 0, last_y = 0;
  int saved_pointer_x = 0, saved_pointer_y = 0;
  std::deque<InputEvent> events;  // mouse events matched to a region
  // Key pair.
  bool second_half = false;  // the scan code of an extended key is still to come
  uint8_t peek_ch = 0, peek_scan = 0;
  uint8_t last_ch = 0, last_scan = 0;
  int exit_token = -1;
};

struct WindowState {
  bool initialised = false;
  std::vector<ScreenSave> stack;
};

struct MenuSaved {
  int start;
  uint8_t key, last_key;
  int item;
  std::string text;
  bool esc_allowed;
  MenuRoutine help, extra;
  uint8_t bar_color;
};

struct MenuState {
  bool initialised = false;
  uint8_t key = ' ';
  int item = 0;
  std::string text;
  uint8_t last_key = 0;
  int start = 1;
  bool esc_allowed = true;
  bool sideways = true;
  bool vertical_exit = true;
  int timeout = 0;
  bool leave = false;
  uint8_t bar_color = 0x70;
  MenuRoutine help;
  std::string extra_keys;
  MenuRoutine extra;
  bool lock_keys_alone = false;
  bool pointer_to_bar = false;
  std::vector<MenuSaved> stack;
};

struct MessageState {
  bool initialised = false;
  int row = 255;
  int flags = 1;
  std::string title;
  uint8_t frame_color = 0x70;  // 0 on 7
  uint8_t text_color = 0x70;
  uint8_t focus_color = 0x0F;  // 15 on 0
  uint8_t other_color = 0x70;
  bool raised = true;
  int open = 0;
  std::vector<CursorShape> open_cursors;  // cursor shape before each box left open
};

struct PickState {
  bool initialised = false;
  // Corners kept 1-based here; the list draws them through the zero-based mode.
  int x1 = 11, y1 = 11, x2 = 31, y2 = 21;
  int flags = 1;
  std::string title;
  uint8_t list_color = 0x07;
  uint8_t bar_color = 0x70;
  bool save_screen = true;
  bool sideways = false;
  bool letter_search = true;
  dos::FindEntry picked;
};

struct ProgressState {
  bool initialised = false;
  int x1 = 10, y1 = 12, x2 = 70, y2 = 14;
  int flags = 1;
  std::string title;
  bool scale = false;
  uint8_t box_color = 0x07;
  uint8_t bar_fg = 7;
  // Open box.
  bool active = false;
  std::string alias;
  int32_t total = 0;
  int32_t last_rec = 0;
  int32_t count = 0;
  int bar_col = 0;  // first bar column
  int bar_top = 0, bar_bottom = 0;
  int width = 0;         // w, in cells (the bar is 2w half cells)
  int shown_halves = 0;  // length of the bar last brought to the terminal
  bool full = false;
  ScreenSave save;
};

struct ScreenKit {
  OutputState out;
  InputState input;
  WindowState windows;
  MenuState menu;
  MessageState message;
  PickState pick;
  ProgressState progress;
};

ScreenKit& Kit();

// ---- shared low-level helpers (screen_output.cpp) ----
// Whether an absolute 1-based cell lies in the cell buffer.
bool InBuffer(int col, int row);
// Absolute 1-based cell access; out-of-buffer reads give a blank, writes are dropped.
pc::Cell GetCell(int col, int row);
void PutCell(int col, int row, pc::Cell cell);
void PutAttr(int col, int row, uint8_t attr);
void PutChar(int col, int row, uint8_t ch);
// Writes text in `attr` at an absolute cell, clipped to the buffer.
void PutText(int col, int row, const std::string& text, uint8_t attr);
// Key scan codes the kit answers.
constexpr uint8_t kScanShiftTab = 0x0F, kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49,
                  kScanLeft = 0x4B, kScanRight = 0x4D, kScanEnd = 0x4F, kScanDown = 0x50,
                  kScanPgDn = 0x51;

}  // namespace qv::screen_internal
