// The progress box and its read-progress hook.
#include "screen/progress_box.h"

#include <algorithm>
#include <cmath>

#include "platform/console.h"
#include "platform/kit_reset.h"
#include "platform/pc.h"
#include "screen/screen_init.h"
#include "screen/screen_output.h"
#include "screen/screen_state.h"
#include "screen/text_helpers.h"
#include "screen/window_stack.h"
#include "table/dbf_file.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv {

namespace si = screen_internal;
using si::Kit;

namespace {

// Code page 437 block characters and the scale's dot, written straight into screen cells.
constexpr uint8_t kFullBlock = 0xDB, kLeftHalf = 0xDD, kScaleDot = 0xF9;

struct ScaleRow {
  int low, high;
  const char* label;  // '.' stands for the scale dot
};

// Each row's low bound equals its label's length, so the chosen label fits the inner width it was
// chosen for. The ranges meet without gaps from 11 to 78.
constexpr ScaleRow kScales[] = {
    {73, 78, "0......10.....20.....30.....40.....50.....60.....70.....80.....90....100%"},
    {63, 72, "0.....10....20....30....40....50....60....70....80....90...100%"},
    {53, 62, "0....10...20...30...40...50...60...70...80...90..100%"},
    {43, 52, "0...10..20..30..40..50..60..70..80..90.100%"},
    {33, 42, "0.10.20.30.40.50.60.70.80.90.100%"},
    {23, 32, "0..20..40..60..80..100%"},
    {19, 22, "0..25..50..75..100%"},
    {15, 18, "0.25.50.75.100%"},
    {11, 14, "0..50..100%"},
};

// Takes only the background bits of the box colour and adds the bar's foreground: box_color 0x1F
// with bar_fg 14 gives 0x1E. A bar_fg above 15 brings the blink bit with it.
uint8_t BarAttr() {
  const auto& p = Kit().progress;
  return static_cast<uint8_t>((p.box_color & 0x70) | MakeAttr(p.bar_fg, 0));
}

// Paints the bar for the n-th record read, from its left end each time. The test for a total below
// 2 also keeps the division below from dividing by zero.
void DrawBar(int32_t n) {
  auto& p = Kit().progress;
  if (!p.active || p.full || n < 1 || n > p.total || p.total < 2) return;
  // Progress in half cells, 0 for the first record and 2 * width for the last. With width 10 and
  // total 11, record 6 gives 5 * 20 / 10 = 10, drawn as five full blocks and a left half.
  int b = static_cast<int>(std::lround(static_cast<double>(n - 1) * 2 * p.width / (p.total - 1)));
  std::string text;
  if (b > 0) {
    text.assign((b - 1) / 2 + 1, static_cast<char>(kFullBlock));
    if (b % 2 == 0) text += static_cast<char>(kLeftHalf);
  }
  // At b = 2 * width the text is width full blocks plus a half, one cell too many, so the half is
  // dropped to spare the frame.
  if (static_cast<int>(text.size()) > p.width) text.pop_back();
  if (b >= 2 * p.width) p.full = true;
  int x = con::WhereX(), y = con::WhereY();
  for (int r = p.bar_top; r <= p.bar_bottom; ++r) si::PutText(p.bar_col, r, text, BarAttr());
  con::GotoXY(x, y);
  // The operation reading the table waits for nothing; a longer bar is shown at once
  // (at most 2w times a run, not once per record).
  if (b != p.shown_halves) {
    p.shown_halves = b;
    pc::Refresh();
  }
}

// Draws the empty box and works out where DrawBar paints. A box without an inner row is not
// opened: active stays false, and ProgressReadHook then does nothing.
void DrawProgressBox() {
  auto& p = Kit().progress;
  int x1 = p.x1, y1 = p.y1, x2 = p.x2, y2 = p.y2;
  if (y2 - y1 < 2) return;
  int w = x2 - x1 - 1;
  std::string label = p.scale ? ProgressScaleLabel(w) : std::string();
  if (!label.empty()) {
    // The bar ends under the last digit of "100%", with the percent sign one cell beyond it. The
    // scale needs a row of its own, so a lower box is stretched to four rows.
    w = static_cast<int>(label.size()) - 1;
    if (y2 - y1 + 1 < 4) y2 = y1 + 3;
  }
  int cur_x = con::WhereX(), cur_y = con::WhereY();
  // Must come before DrawBox, because CloseProgress hands p.save to RestoreWindow. The extra two
  // columns and one row take in the shadow DrawBox may add.
  FillWindow(x1, y1, x2 + 2, y2 + 1, p.save);
  PushColors();
  SetNormalAttr(p.box_color);
  SetEnhancedAttr(p.box_color);
  DrawBox(x1, y1, x2, y2, p.flags, p.title);
  int left = x1;
  if (!label.empty()) {
    // Centres bar and label in the box. For columns 1 to 80 the label has 73 characters, w is 72
    // and left is 4, so the bar covers columns 5 to 76.
    left = x1 + ((x2 - x1 + 1) - (w + 2)) / 2;
    si::PutText(left + 1, y2 - 1, label, p.box_color);
  }
  p.bar_col = left + 1;
  p.bar_top = y1 + 1;
  p.bar_bottom = label.empty() ? y2 - 1 : y2 - 2;
  p.width = w;
  PopColors();
  con::GotoXY(cur_x, cur_y);
  p.active = true;
  p.full = false;
  // The record current at opening counts as the first one read.
  p.count = 1;
  p.shown_halves = 0;
  pc::Refresh();
}

}  // namespace

std::string ProgressScaleLabel(int inner_width) {
  for (const auto& row : kScales)
    if (inner_width >= row.low && inner_width <= row.high) {
      std::string s = row.label;
      for (char& c : s)
        if (c == '.') c = static_cast<char>(kScaleDot);
      return s;
    }
  return {};
}

void SetProgressBox(int x1, int y1, int x2, int y2, int flags, const std::string& title) {
  auto& p = Kit().progress;
  // 254 in x1 leaves all four corners as they were; the flags and title are still taken.
  if (x1 != 254) {
    // Kept on the screen: the bar is as wide as the box.
    p.x1 = std::clamp(x1, 1, pc::kColumns);
    p.y1 = std::clamp(y1, 1, pc::ScreenRows());
    p.x2 = std::clamp(x2, 1, pc::kColumns);
    p.y2 = std::clamp(y2, 1, pc::ScreenRows());
  }
  p.flags = flags;
  // The keyword is found in upper or lower case and cut out of the shown title: "Copying
  // WithScale" shows as "Copying".
  size_t at = UpperStr(title).find("WITHSCALE");
  if (at != std::string::npos) {
    std::string t = title;
    t.erase(at, 9);
    p.title = RTrim(t);
    p.scale = true;
  } else {
    p.title = title;
    p.scale = false;
  }
}

void SetProgressColors(int box_fg, int box_bg, int bar_fg, int /*bar_bg*/) {
  Kit().progress.box_color = MakeAttr(box_fg, box_bg);
  Kit().progress.bar_fg = bar_fg;
}

void OpenProgress() {
  auto& p = Kit().progress;
  // A second call while a box is open is ignored, so the saved screen area and the count are not
  // overwritten.
  if (p.active || CurrentArea() == nullptr || RecCount() < 2) return;
  p.alias = AliasName().substr(0, 10);
  p.last_rec = RecNo();
  p.total = RecCount();
  SetReadProgressHook(&ProgressReadHook);
  DrawProgressBox();
}

void CloseProgress() {
  auto& p = Kit().progress;
  RestoreWindow(p.save);
  // Another hook installed in the meantime is left in place.
  if (GetReadProgressHook() == &ProgressReadHook) SetReadProgressHook(nullptr);
  p.active = false;
}

bool ProgressActive() {
  return Kit().progress.active;
}

// Counts changes of record number rather than using the number itself, so the bar also grows
// evenly when an index order jumps about the table. Reads in other tables are ignored by the alias
// test.
void ProgressReadHook() {
  auto& p = Kit().progress;
  if (!p.active || CurrentArea() == nullptr || AliasName().substr(0, 10) != p.alias) return;
  int32_t rec = RecNo();
  if (rec == p.last_rec) return;
  p.last_rec = rec;
  ++p.count;
  DrawBar(p.count);
}

void InitProgressBox() {
  auto& p = Kit().progress;
  if (p.initialised) return;
  p.initialised = true;
  RegisterReset("screen_progress", ShutdownProgressBox);
}

// Resetting the state also clears initialised, so a later InitProgressBox registers again.
void ShutdownProgressBox() {
  if (GetReadProgressHook() == &ProgressReadHook) SetReadProgressHook(nullptr);
  Kit().progress = si::ProgressState{};
}

}  // namespace qv
