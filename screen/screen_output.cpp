// Screen output, colours, boxes, cursor, beep and display detection.
#include "screen/screen_output.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/console.h"
#include "platform/exit.h"
#include "platform/kit_reset.h"
#include "platform/pc.h"
#include "screen/input_events.h"
#include "screen/screen_init.h"
#include "screen/screen_state.h"
#include "table/errors.h"

namespace qv {

namespace si = screen_internal;
using si::Kit;

namespace screen_internal {

// The single state object shared by the kit's units. It is built on first use, so it does not
// depend on the start-up order of other static objects.
ScreenKit& Kit() {
  static ScreenKit kit;
  return kit;
}

bool InBuffer(int col, int row) {
  return col >= 1 && col <= pc::kColumns && row >= 1 && row <= pc::ScreenRows();
}

// A position off the screen reads as a blank with attribute 0x07, so callers need no bounds test.
pc::Cell GetCell(int col, int row) {
  if (!InBuffer(col, row)) return {' ', 0x07};
  return pc::VideoMemory()[(row - 1) * pc::kColumns + (col - 1)];
}

void PutCell(int col, int row, pc::Cell cell) {
  if (InBuffer(col, row)) pc::VideoMemory()[(row - 1) * pc::kColumns + (col - 1)] = cell;
}

void PutAttr(int col, int row, uint8_t attr) {
  if (InBuffer(col, row)) pc::VideoMemory()[(row - 1) * pc::kColumns + (col - 1)].attr = attr;
}

void PutChar(int col, int row, uint8_t ch) {
  if (InBuffer(col, row)) pc::VideoMemory()[(row - 1) * pc::kColumns + (col - 1)].ch = ch;
}

// Takes absolute screen coordinates. Each cell is tested by itself, so text running past column 80
// is cut and does not wrap to the next row.
void PutText(int col, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    PutCell(col + static_cast<int>(i), row, {static_cast<uint8_t>(text[i]), attr});
}

}  // namespace screen_internal

namespace {

// Hides the mouse pointer for the life of a direct write.
struct PointerHidden {
  PointerHidden() { HideMousePointer(); }
  ~PointerHidden() { ShowMousePointer(); }
};

// The current text window's origin, to turn window-relative cells into absolute ones.
void ToAbsolute(int& col, int& row) {
  // In a window whose left edge is column 10, column 1 becomes 10. The result is not held to the
  // window's right or bottom edge.
  con::Rect w = con::CurrentWindow();
  col = w.x1 + col - 1;
  row = w.y1 + row - 1;
}

// Loop bounds clipped to the buffer, so that wild coordinates cost no time either.
int ClipCol(int64_t c) {
  // The limits lie one cell outside the screen, where PutCell writes nothing. A range wholly to
  // the right thus shrinks to column 81 alone instead of landing on column 80.
  return static_cast<int>(std::clamp<int64_t>(c, 0, pc::kColumns + 1));
}
int ClipRow(int64_t r) {
  return static_cast<int>(std::clamp<int64_t>(r, 0, pc::ScreenRows() + 1));
}
// Box corners far off the screen draw nothing either way; bounding them keeps the
// arithmetic of frames, shadows and the animation small.
int BoundCoord(int v) {
  return std::clamp(v, -200, 300);
}

void FillRect(int x1, int y1, int x2, int y2, pc::Cell cell) {
  for (int r = ClipRow(y1); r <= ClipRow(y2); ++r)
    for (int c = ClipCol(x1); c <= ClipCol(x2); ++c) si::PutCell(c, r, cell);
}

// One frame at exact corners: clearing, 3-D colours, frame, shadow, title.
void DrawFrame(int x1, int y1, int x2, int y2, int flags, const std::string& title) {
  // Works in absolute coordinates and puts the text window and text attribute back at the end. The
  // cursor is left to DrawBox.
  auto& o = Kit().out;
  con::Rect saved_window = con::CurrentWindow();
  uint8_t saved_attr = con::TextAttr();
  con::SetTextAttr(o.normal);
  if (o.clear_inside) FillRect(x1, y1, x2, y2, {' ', o.normal});
  con::FullWindow();

  // Light and dark 3-D colours exist only on a coloured background.
  uint8_t first = o.normal, second = o.normal;  // top/left and bottom/right
  int bg = (o.normal >> 4) & 7;
  if (bg != 0 && (flags & (kBoxRaised | kBoxSunken))) {
    // The light colour is the bright version of the background and the dark one is black on it:
    // normal 0x17 gives 0x19 and 0x10.
    uint8_t light = static_cast<uint8_t>((bg << 4) | (bg + 8));
    uint8_t dark = static_cast<uint8_t>(bg << 4);
    // Raised is tested first, so it wins when both bits are set.
    if (flags & kBoxRaised) {
      first = light;
      second = dark;
    } else {
      first = dark;
      second = light;
    }
  }

  int style = flags & 0x0F;
  if (style != 0) {
    FrameChars f = FrameStyle(flags);
    // Edges come first and corners last, because both the rows and the side columns also write the
    // corner cells.
    for (int c = ClipCol(x1); c <= ClipCol(x2); ++c) {
      si::PutCell(c, y1, {f.top, first});
      si::PutCell(c, y2, {f.bottom, second});
    }
    for (int r = ClipRow(y1); r <= ClipRow(y2); ++r) {
      si::PutCell(x1, r, {f.side, first});
      si::PutCell(x2, r, {f.side, second});
    }
    si::PutCell(x1, y1, {f.top_left, first});
    si::PutCell(x1, y2, {f.bottom_left, first});
    si::PutCell(x2, y1, {f.top_right, second});
    si::PutCell(x2, y2, {f.bottom_right, second});
  }

  if (flags & kBoxShadow) {
    // The side shadow narrows near the right edge: two columns up to x2 = 78, one at 79, none at
    // 80. Only attributes change, so the characters beneath stay readable.
    int w = x2 <= 78 ? 2 : (x2 == 79 ? 1 : 0);
    int rows = pc::ScreenRows();
    for (int r = ClipRow(y1 + 1); r <= ClipRow(y2 + 1) && r <= rows; ++r)
      for (int c = x2 + 1; c <= x2 + w; ++c) si::PutAttr(c, r, o.shadow);
    // The bottom shadow starts two columns in and ends level with the side shadow. For x1 = 10, x2
    // = 20 and w = 2 the count is 11, covering columns 12 to 22.
    int count = x2 - x1 + w - 1;
    if (y2 < rows && count > 0)
      for (int c = ClipCol(x1 + 2); c <= ClipCol(x1 + 1 + count); ++c)
        si::PutAttr(c, y2 + 1, o.shadow);
  }

  if (!title.empty() && x2 > x1) {
    // The title is cut to x2 - x1 characters and written over the top edge, so it must follow the
    // frame. With x1 = 10, x2 = 30 and six characters it starts at column 18.
    std::string t = title.substr(0, static_cast<size_t>(x2 - x1));
    int col = x1 + (x2 - x1 - static_cast<int>(t.size())) / 2 + 1;
    si::PutText(col, y1, t, o.normal);
  }
  con::Window(saved_window.x1, saved_window.y1, saved_window.x2, saved_window.y2);
  con::SetTextAttr(saved_attr);
}

}  // namespace

// A foreground of 30 on background 1 gives blink plus colour 14, or 0x9E.
uint8_t MakeAttr(int foreground, int background) {
  int fg = foreground;
  uint8_t blink = 0;
  if (fg > 15) {
    blink = 0x80;
    fg &= 0x0F;
  }
  return static_cast<uint8_t>(blink | ((background & 7) << 4) | (fg & 0x0F));
}

// The arguments change meaning in place: they enter as row and column and leave as column and row,
// so (4, 9) becomes column 10, row 5. Callers must therefore convert a pair only once.
void ZeroBasedToScreen(int& first, int& second) {
  if (!Kit().out.zero_based) return;
  int col = second + 1, row = first + 1;
  if (col < 1) col = 1;
  if (col > pc::kColumns) col = pc::kColumns;
  if (row < 1) row = 1;
  if (row > pc::ScreenRows()) row = pc::ScreenRows();
  first = col;
  second = row;
}

void WriteAt(int col, int row, const std::string& text) {
  ZeroBasedToScreen(col, row);
  if (row == 0) row = 1;
  // x and y become absolute for the cell write, while col and row stay window-relative for GotoXY
  // below.
  int x = col, y = row;
  ToAbsolute(x, y);
  {
    PointerHidden hidden;
    si::PutText(x, y, text, Kit().out.normal);
  }
  con::GotoXY(col + static_cast<int>(text.size()), row);
}

void ColorAt(int col, int row, int width, int foreground, int background) {
  ZeroBasedToScreen(col, row);
  ToAbsolute(col, row);
  uint8_t attr = MakeAttr(foreground, background);
  PointerHidden hidden;
  // The sum is made in 64 bits so that a huge width cannot overflow. A width of zero or less
  // colours nothing.
  for (int c = ClipCol(col); c <= ClipCol(int64_t{col} + width - 1) && width > 0; ++c)
    si::PutAttr(c, row, attr);
}

void ClearToEnd(int col, int row) {
  ZeroBasedToScreen(col, row);
  int x = col, y = row;
  ToAbsolute(x, y);
  con::Rect w = con::CurrentWindow();
  {
    PointerHidden hidden;
    // The window's right edge is already absolute, so it is compared with the converted column.
    for (int c = ClipCol(x); c <= w.x2; ++c) si::PutCell(c, y, {' ', Kit().out.normal});
  }
  con::GotoXY(col, row);
}

void ClearScreen() {
  PointerHidden hidden;
  con::ClrScr();
}

void WaitKey(const std::string& prompt) {
  if (!prompt.empty()) con::Write(prompt);
  // The mouse state is pushed before the whole-screen region is added and popped after the read,
  // so that region serves this wait only.
  PushMouse();
  AddMouseRegion(kMaskAnyRelease, kRegionBox, 1, 1, pc::kColumns, pc::ScreenRows());
  ActivateMouse();
  InputEvent ev;
  ReadEvent(ev);
  PopMouse();
}

// ---- colours ----

void SetColors(int foreground, int background, int enh_foreground, int enh_background) {
  auto& o = Kit().out;
  o.normal = MakeAttr(foreground, background);
  o.enhanced = MakeAttr(enh_foreground, enh_background);
  // The text attribute follows the normal colour, so console writes use it too. The selected
  // colour is left alone.
  con::SetTextAttr(o.normal);
}

void SetSelectedColor(int foreground, int background) {
  Kit().out.selected = MakeAttr(foreground, background);
}

// Each push needs its own PopColors. When memory runs out, error 217 is raised and nothing is
// added to the stack.
void PushColors() {
  auto& o = Kit().out;
  try {
    o.colors.push_back({o.normal, o.enhanced, o.selected, con::TextAttr()});
  } catch (const std::bad_alloc&) {
    RaiseError(217, "[PushColors]");
  }
}

void PopColors() {
  auto& o = Kit().out;
  if (o.colors.empty()) {
    // With nothing saved, the colours in force stay as they are.
    RaiseError(228, "Empty Colors Stack [PopColors]");
    return;
  }
  si::ColorSet s = o.colors.back();
  o.colors.pop_back();
  o.normal = s.normal;
  o.enhanced = s.enhanced;
  o.selected = s.selected;
  con::SetTextAttr(s.text_attr);
}

uint8_t NormalColor() {
  return Kit().out.normal;
}
uint8_t EnhancedColor() {
  return Kit().out.enhanced;
}
uint8_t SelectedColor() {
  return Kit().out.selected;
}
uint8_t ShadowColor() {
  return Kit().out.shadow;
}
void SetNormalAttr(uint8_t attr) {
  Kit().out.normal = attr;
}
void SetEnhancedAttr(uint8_t attr) {
  Kit().out.enhanced = attr;
}
void SetSelectedAttr(uint8_t attr) {
  Kit().out.selected = attr;
}
int ColorStackDepth() {
  return static_cast<int>(Kit().out.colors.size());
}

// ---- boxes ----

FrameChars FrameStyle(int flags) {
  // Indexed by style, with the members in the order of FrameChars, where bottom comes before top.
  // Only style 3 has different characters for the two.
  static const FrameChars kStyles[6] = {
      {0, 0, 0, 0, 0, 0, 0},
      {0xDA, 0xC4, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},
      {0xC9, 0xCD, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},
      {0xDB, 0xDC, 0xDF, 0xDB, 0xDB, 0xDB, 0xDB},
      {0xD6, 0xC4, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD},
      {0xD5, 0xCD, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE},
  };
  // The look bits are masked off, so callers can pass the whole box flags.
  int style = flags & 0x0F;
  if (style > 5) style = 1;
  return kStyles[style];
}

// Converts and bounds the corners, plays the opening animation if asked for, then draws the final
// frame at the exact corners.
void DrawBox(int x1, int y1, int x2, int y2, int flags, const std::string& title) {
  auto& o = Kit().out;
  int cur_x = con::WhereX(), cur_y = con::WhereY();
  bool zero_based = o.zero_based;
  if (zero_based) {
    ZeroBasedToScreen(x1, y1);
    ZeroBasedToScreen(x2, y2);
    // The corners are now 1-based, so the mode stays off until the drawing is done, and nothing
    // called meanwhile converts them again.
    o.zero_based = false;
  }
  x1 = BoundCoord(x1), y1 = BoundCoord(y1), x2 = BoundCoord(x2), y2 = BoundCoord(y2);
  // Mode 0 animates every box, mode 2 only those with the explode bit; any other mode animates
  // none.
  bool explode = o.explode_mode == 0 || (o.explode_mode == 2 && (flags & kBoxExplode));
  flags &= ~kBoxExplode;
  PointerHidden hidden;
  if (explode) {
    // Each step moves a side by a twentieth of the box's size, starting one step from the centre.
    // For columns 10 to 30 the first frame spans 19 to 21 and the tenth position reaches both
    // edges, ending the loop.
    double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    double dx = (x2 - x1) / 20.0, dy = (y2 - y1) / 20.0;
    double left = cx - dx, right = cx + dx, top = cy - dy, bottom = cy + dy;
    // Twenty steps reach the corners; the bound only guards reversed corners.
    for (int step = 0; step < 40; ++step) {
      // Truncated as in the DrawFrame call below, so the loop ends once the whole-number corners
      // match the final box.
      if (std::trunc(left) <= x1 && std::trunc(right) >= x2 && std::trunc(top) <= y1 &&
          std::trunc(bottom) >= y2)
        break;
      if (left < x1) left = x1;
      if (right > x2) right = x2;
      if (top < y1) top = y1;
      if (bottom > y2) bottom = y2;
      DrawFrame(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                static_cast<int>(bottom), flags, title);
      // Each stage must be shown before the delay, or the growth would not be seen.
      pc::Refresh();
      pc::Delay(o.explode_delay);
      left -= dx;
      top -= dy;
      if (left < 0) left = 0;
      if (top < 0) top = 0;
      right += dx;
      bottom += dy;
    }
  }
  DrawFrame(x1, y1, x2, y2, flags, title);
  o.zero_based = zero_based;
  // Comes after DrawFrame, which changes the text window, so the saved position is applied to the
  // caller's own window.
  con::GotoXY(cur_x, cur_y);
}

// ---- kit options ----

void SetClearInside(bool on) {
  Kit().out.clear_inside = on;
}
bool ClearInside() {
  return Kit().out.clear_inside;
}
void SetExplodeMode(int mode) {
  Kit().out.explode_mode = mode;
}
int ExplodeMode() {
  return Kit().out.explode_mode;
}
void SetExplodeDelay(int ms) {
  Kit().out.explode_delay = ms < 0 ? 0 : ms;
}
int ExplodeDelay() {
  return Kit().out.explode_delay;
}
void SetZeroBased(bool on) {
  Kit().out.zero_based = on;
}
bool ZeroBased() {
  return Kit().out.zero_based;
}

// ---- cursor ----

void HideCursor() {
  pc::SetCursorShape(0x20, 0);
  Kit().out.cursor_visible = false;
}

void ShowCursor() {
  auto& o = Kit().out;
  if (o.insert_mode)
    pc::SetCursorShape(o.insert_start, o.insert_end);
  else
    pc::SetCursorShape(o.normal_start, o.normal_end);
  o.cursor_visible = true;
}

bool CursorVisible() {
  return Kit().out.cursor_visible;
}
void SetInsertCursor(bool insert) {
  // Only records the mode; the shape on screen changes at the next ShowCursor.
  Kit().out.insert_mode = insert;
}

// The shape is read from the platform but visibility from the kit's own flag, so
// RestoreCursorShape can bring back a hidden cursor as well.
CursorShape SaveCursorShape() {
  CursorShape s;
  pc::GetCursorShape(s.start, s.end);
  s.visible = Kit().out.cursor_visible;
  return s;
}

void RestoreCursorShape(const CursorShape& shape) {
  pc::SetCursorShape(shape.start, shape.end);
  Kit().out.cursor_visible = shape.visible;
}

// ---- sound ----

void SetBeep(int frequency, int tones, int ms) {
  auto& o = Kit().out;
  o.beep_hz = frequency;
  o.beep_tones = tones;
  o.beep_ms = ms;
}

void Beep() {
  auto& o = Kit().out;
  // With three tones there are three sounds and two pauses, each beep_ms long. Zero tones make no
  // sound.
  for (int i = 0; i < o.beep_tones; ++i) {
    if (i > 0) pc::Delay(o.beep_ms);
    pc::Sound(o.beep_hz, o.beep_ms);
  }
}

// ---- display ----

uint16_t VideoAdapter() {
  return pc::AdapterCode();
}

bool IsColorDisplay() {
  // Mode 7 is the monochrome text mode, so it settles the answer whatever the adapter.
  if (pc::VideoMode() == 7) return false;
  uint16_t code = VideoAdapter();
  return (code >= 0x0300 && code <= 0x0400) || code == 0x0500 || code == 0x0600;
}

int ScreenRows() {
  return pc::ScreenRows();
}

// ---- lifecycle ----

void InitScreenOutput() {
  auto& o = Kit().out;
  if (o.initialised) return;
  o.initialised = true;
  if (pc::VideoMode() == 7) {
    o.normal_start = 12, o.normal_end = 13;
    o.insert_start = 7, o.insert_end = 13;
  }
  pc::GetCursorShape(o.start_shape_start, o.start_shape_end);
  o.exit_token = AddExitProc([] {
    auto& s = Kit().out;
    pc::SetCursorShape(s.start_shape_start, s.start_shape_end);
  });
  RegisterReset("screen_output", ShutdownScreenOutput);
}

void ShutdownScreenOutput() {
  // The exit procedure reads its shape from this state, so it is removed before the state is
  // reset. A negative token means there is none to remove.
  if (Kit().out.exit_token >= 0) RemoveExitProc(Kit().out.exit_token);
  Kit().out = si::OutputState{};
}

}  // namespace qv
