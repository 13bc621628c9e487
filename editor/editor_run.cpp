/*
 * Runs one editing session. RunEditor records the console's state, sets up options and window,
 * loops over input until a command sets the end flag, then works out the status and puts the
 * console back. NextInput handles one thing per call, in the order resize request, key, mouse
 * report, button repeat. The mouse code keeps the held scroll-bar part in M() between reports, so
 * that a press, its repeats and its release can be told apart. Text, cursor and window are shared
 * through Ed(), and SetMemoWindow prepares the window that a run copies at its start.
 */
#include "editor/editor_run.h"

#include <algorithm>

#include "editor/editor_commands.h"
#include "editor/editor_options.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/key_bindings.h"
#include "editor/text_edits.h"
#include "platform/console.h"
#include "platform/dos_dir.h"
#include "platform/pc.h"
#include "screen/screen_output.h"

namespace qv::editor {

namespace {

constexpr uint8_t kScrollLock = 0x10;

// Resizing needs the saved screen, which stays empty when RunEditor found too little free memory
// for it.
bool ResizeAvailable() {
  const auto& s = Ed();
  return !s.opt.noresize && !s.saved_screen.empty() && !s.opt.fullscreen;
}

// ---- mouse ----

enum class Held { kNone, kLineDown, kLineUp, kColRight, kColLeft, kVThumb, kHThumb };

struct MouseState {
  uint8_t buttons = 0;  // driver bits of the last report
  Held held = Held::kNone;
  uint32_t last_repeat = 0;
};

MouseState& M() {
  static MouseState m;
  return m;
}

void RunHeld(int col, int row) {
  auto& s = Ed();
  const auto& w = s.win;
  switch (M().held) {
    case Held::kLineDown:
      CursorDown();
      break;
    case Held::kLineUp:
      CursorUp();
      break;
    case Held::kColRight:
      CursorRight();
      break;
    case Held::kColLeft:
      CursorLeft();
      break;
    case Held::kVThumb: {
      const int span = w.bottom - w.top - 3;
      const int r = std::clamp(row, w.top + 2, w.bottom - 2);
      if (r == w.bottom - 2 || span <= 0) {
        s.line = s.text.Count();
      } else {
        s.line = std::min(s.text.Count(), (s.text.Count() / span) * (r - w.top - 2) + 1);
      }
      KeepInView();
      break;
    }
    case Held::kHThumb: {
      const int span = w.right - w.left - 5;
      const int c = std::clamp(col, w.left + 3, w.right - 3);
      // The last track cell goes straight to column 254, which the rounded-down division might not
      // reach. With columns 1 to 80 the span is 74 and each cell stands for 3 columns, so cell 10
      // gives 3 * 6 + 1 = 19.
      if (c == w.right - 3 || span <= 0)
        s.col = 254;
      else
        s.col = std::max(1, (254 / span) * (c - w.left - 3) + 1);
      s.first_col = s.col;
      KeepInView();
      break;
    }
    case Held::kNone:
      break;
  }
}

// A left press at a screen cell.
void LeftPress(int col, int row) {
  auto& s = Ed();
  const auto& w = s.win;
  M().held = Held::kNone;
  if (col == w.right && row == w.bottom - 1) {
    M().held = Held::kLineDown;
  } else if (col == w.right && row == w.top + 1) {
    M().held = Held::kLineUp;
  } else if (row == w.bottom && col == w.right - 2) {
    M().held = Held::kColRight;
  } else if (row == w.bottom && col == w.left + 2) {
    M().held = Held::kColLeft;
  } else if (col == w.right && row >= w.top + 2 && row <= w.bottom - 2) {
    const int thumb = VerticalThumbRow();
    if (row < thumb)
      PageUp();
    else if (row > thumb)
      PageDown();
    else
      M().held = Held::kVThumb;
    // A press on the thumb moves nothing yet; later reports with the button still down drag it
    // through RunHeld.
    return;
  } else if (row == w.bottom && col >= w.left + 3 && col <= w.right - 3) {
    const int thumb = HorizontalThumbColumn();
    const int half = std::max(1, s.TextWidth() / 2);
    if (col < thumb) {
      s.col = std::max(1, s.col - half);
      s.first_col = std::max(1, s.first_col - half);
    } else if (col > thumb) {
      s.col = std::min(254, s.col + half);
      s.first_col = s.first_col + half;
    } else {
      M().held = Held::kHThumb;
      return;
    }
    KeepInView();
    return;
  } else {
    return;
  }
  // Only the four arrows get here: the first step is taken at once, and the tick noted below
  // starts the wait before NextInput repeats it.
  RunHeld(col, row);
  M().last_repeat = pc::Ticks();
}

bool InTextArea(int col, int row) {
  const auto& w = Ed().win;
  return col >= w.text_left && col <= w.text_right && row >= w.text_top && row <= w.text_bottom;
}

void LeftRelease(int col, int row) {
  auto& s = Ed();
  M().held = Held::kNone;
  if (!InTextArea(col, row)) return;
  const int scol = s.col - s.first_col + 1;
  const int new_col = s.col + (col - s.win.text_left + 1) - scol;
  const int new_line = s.line + (row - s.win.text_top + 1) - s.row;
  if (new_line > s.text.Count()) {
    if (s.ViewOnly()) return;
    std::vector<std::string> add(new_line - s.text.Count());
    if (!InsertLines(s.text.Count(), add)) return;
    Changed();
  }
  if (new_col >= 1 && new_col < 255) s.col = new_col;
  if (new_line >= 1) {
    // The row moves by the same amount as the line, so the view does not scroll.
    s.row += new_line - s.line;
    s.line = new_line;
  }
  KeepInView();
}

// Handles one mouse report; true when it did something that needs a redraw.
bool MouseReport(const pc::MouseReport& r) {
  // Mouse positions count 8 units to a cell, starting at 0: x = 16 is column 3.
  const int col = r.x / 8 + 1, row = r.y / 8 + 1;
  const uint8_t before = M().buttons;
  M().buttons = r.buttons;
  // Presses and releases are found by comparing with the previous report, so the old button bits
  // are read before they are replaced.
  const bool left_pressed = (r.buttons & 1) && !(before & 1);
  const bool left_released = !(r.buttons & 1) && (before & 1);
  const bool right_released = !(r.buttons & 2) && (before & 2);
  if (left_pressed) {
    LeftPress(col, row);
    return true;
  }
  if ((r.buttons & 1) && (M().held == Held::kVThumb || M().held == Held::kHThumb)) {
    RunHeld(col, row);
    return true;
  }
  if (left_released) {
    const bool was_held = M().held != Held::kNone;
    M().held = Held::kNone;
    // The text cursor moves on release, and only if the press did not take hold of an arrow or a
    // thumb.
    if (!was_held) LeftRelease(col, row);
    return true;
  }
  if (right_released && InTextArea(col, row)) {
    Quit();
    return true;
  }
  return false;
}

// Waits for the next thing to do and does it.
void NextInput() {
  auto& s = Ed();
  for (;;) {
    if (ResizeAvailable() && (pc::ShiftFlags() & kScrollLock)) {
      Dispatch(Command::kResize);
      return;
    }
    if (pc::KeysPending() || pc::KeyWaiting()) {
      HandleKey(pc::ReadKey());
      return;
    }
    pc::MouseReport r;
    if (pc::PollMouse(r)) {
      // Without scroll bars the reports are still read, but they have no effect.
      if (s.scroll_bars && MouseReport(r)) return;
      continue;
    }
    // Arrows repeat every two ticks, about 110 ms, while the button stays down. Thumbs are left
    // out because they follow mouse reports instead.
    if (M().held != Held::kNone && M().held != Held::kVThumb && M().held != Held::kHThumb &&
        pc::Ticks() - M().last_repeat >= 2) {
      M().last_repeat = pc::Ticks();
      // The position does not matter here, since the arrow cases of RunHeld do not use it.
      RunHeld(0, 0);
      return;
    }
    pc::Idle();
  }
}

void RestoreSavedScreen() {
  auto& s = Ed();
  // Skips the copy when no screen was saved or when the number of screen rows has changed since
  // entry, as the cells would then not match video memory.
  if (s.saved_screen.size() != static_cast<size_t>(pc::ScreenRows() * pc::kColumns)) return;
  std::copy(s.saved_screen.begin(), s.saved_screen.end(), pc::VideoMemory());
}

}  // namespace

std::string RulerText() {
  std::string r(254, static_cast<char>(0xF9));
  // Column 10 shows 1, column 100 shows 0 and column 120 shows 2, because only the last digit of
  // the tens is kept.
  for (int c = 10; c <= 254; c += 10) r[c - 1] = static_cast<char>('0' + (c / 10) % 10);
  return r;
}

void SetMemoWindow(int left, int top, int right, int bottom, uint8_t flags,
                   const std::string& title) {
  auto& s = Ed();
  const int rows = pc::ScreenRows();
  // In this mode the arguments arrive as row, column, row, column: 4, 9, 19, 69 becomes left 10,
  // top 5, right 70, bottom 20.
  if (ZeroBased()) {
    // Row and column of each corner, counted from 0.
    const int r1 = left, c1 = top, r2 = right, c2 = bottom;
    left = c1 + 1;
    top = r1 + 1;
    right = c2 + 1;
    bottom = r2 + 1;
  }
  WindowRecord w;
  w.left = 1;
  w.top = 1;
  w.right = pc::kColumns;
  w.bottom = rows;
  const int min = s.min_width;
  // The checks compare the passed corners with each other, not with the defaults, so a pair that
  // is too close is refused on both sides. With a minimum of 12, left 10 and right 20 fail, and
  // the window spans columns 1 to 80.
  if (left >= 1 && left <= 80 && left + min < right) w.left = left;
  if (top != 0 && top <= rows && top + 2 < bottom) w.top = top;
  if (right != 0 && right <= 80 && left + min < right) w.right = right;
  if (bottom != 0 && bottom <= rows && top + 2 < bottom) w.bottom = bottom;
  w.flags = flags;
  w.title = title.size() > 80 ? title.substr(0, 80) : title;
  ComputeTextArea(w, true, false);
  s.memo_window = w;
}

int16_t EditorStatusValue() {
  return Ed().status;
}

void RunEditor(const std::string& options) {
  auto& s = Ed();
  s.opt = ParseOptions(options);
  const bool wrap_at_entry = s.wrap;
  std::string cwd;
  dos::CurrentDirectory(cwd);
  int cur_col = 0, cur_row = 0;
  pc::GetCursorPos(cur_col, cur_row);
  uint8_t shape_start = 0, shape_end = 0;
  pc::GetCursorShape(shape_start, shape_end);
  const con::Rect text_window = con::CurrentWindow();
  const uint8_t text_attr = con::TextAttr();
  Dialogs().BeginRun();

  // Window and text area.
  const int rows = pc::ScreenRows();
  s.win = s.memo_window;
  if (s.opt.fullscreen) {
    s.win = WindowRecord{};
    s.win.bottom = rows;
    s.win.flags = 1;
    // The full-screen window also replaces the one kept for later runs.
    s.memo_window = s.win;
    s.opt.ruler = false;
  }
  s.status_line = !s.opt.nostatus;
  // Must come before the wrap setting below, which may take its width from the text area.
  ComputeTextArea(s.win, s.status_line, s.opt.ruler);
  s.scroll_bars = (s.win.flags & 0x0F) != 0 && !s.opt.fullscreen;
  s.min_width = s.ViewOnly() ? 4 : 12;
  if (s.opt.wrap) {
    s.wrap = true;
    s.wrap_width = s.opt.wrap_width > 0 ? s.opt.wrap_width : s.TextWidth();
  }

  // The screen under the window.
  s.saved_screen.clear();
  // A cell takes 2 bytes and a row 160, so 25 rows need 4000 bytes and other_free must be above
  // 5000.
  const size_t screen_bytes = static_cast<size_t>(rows) * 160;
  if (s.other_free > screen_bytes + 1000)
    s.saved_screen.assign(pc::VideoMemory(), pc::VideoMemory() + rows * pc::kColumns);

  ClearBlock();
  s.line = s.row = s.col = s.first_col = 1;
  s.resize = ResizeMode::kNone;
  s.suppress = false;
  s.stale = false;
  s.hide_count = 0;
  // Forgets buttons and held parts left over from an earlier run.
  M() = MouseState{};
  s.modified = false;
  s.untouched = true;
  s.emptied = false;
  s.end = false;
  DrawWindow();

  // A SHOW run only draws: it takes no input, hides the cursor and leaves the window on the
  // screen.
  if (s.opt.show) {
    s.status = kUnchanged;
    s.hide_count = 0;
    pc::SetCursorShape(0x20 | 14, 0);
  } else {
    ShowEditorCursor();
    while (!s.end) {
      PlaceCursor();
      NextInput();
      if (s.end) break;
      KeepInView();
      // Keys typed ahead (a paste) are taken first; the window is drawn once they are.
      DrawAfterCommand();
    }
    // The order matters: an untouched text is unchanged whatever the other flags say, and a text
    // still marked modified at the end counts as abandoned.
    if (s.untouched)
      s.status = kUnchanged;
    else if (s.modified)
      s.status = kAbandoned;
    else
      s.status = s.emptied ? kEmptied : kStore;
    if (!s.opt.norestore) RestoreSavedScreen();
    pc::SetCursorPos(cur_col, cur_row);
    pc::SetCursorShape(shape_start, shape_end);
  }
  s.saved_screen.clear();
  s.saved_screen.shrink_to_fit();
  con::Window(text_window.x1, text_window.y1, text_window.x2, text_window.y2);
  con::SetTextAttr(text_attr);
  s.wrap = wrap_at_entry;
  // Returns to the directory of the entry, wherever the run has moved to.
  dos::ChangeDirectory(cwd);
  Dialogs().EndRun();
}

}  // namespace qv::editor
