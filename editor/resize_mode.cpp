/*
 * Lets the user move and resize the editor window one cell at a time while Scroll Lock is on.
 * RunResizeMode polls the shift flags for the mode, Direction turns a key into a direction, and
 * Step works out the new window on a copy. If the frame changed, Uncover restores the old area
 * before the window is redrawn. The final window is stored in memo_window, and a changed text
 * width can lead to a reformat.
 */
#include "editor/resize_mode.h"

#include <algorithm>

#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/reformat.h"
#include "platform/pc.h"

namespace qv::editor {

namespace {

constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kScrollLock = 0x10;
enum class Dir { kNone, kUp, kDown, kLeft, kRight };

// Puts the saved screen back over the window's rectangle and its shadow.
void Uncover(const WindowRecord& w) {
  const auto& saved = Ed().saved_screen;
  const int rows = pc::ScreenRows();
  // A saved screen of another size, or none at all, would be indexed wrongly, so nothing is
  // restored.
  if (saved.size() != static_cast<size_t>(rows * pc::kColumns)) return;
  // The shadow reaches one row below and two columns right of the frame and is cut off at the
  // screen edge. Window coordinates count from 1, cells from 0.
  for (int r = w.top; r <= std::min(w.bottom + 1, rows); ++r)
    for (int c = w.left; c <= std::min(w.right + 2, pc::kColumns); ++c)
      pc::CellAt(c - 1, r - 1) = saved[(r - 1) * pc::kColumns + (c - 1)];
}

// The window after one step, or the same window when the step is not allowed.
WindowRecord Step(const WindowRecord& w, ResizeMode mode, Dir d) {
  auto& s = Ed();
  const int rows = pc::ScreenRows();
  WindowRecord n = w;
  const int height = w.TextHeight(), width = w.TextWidth();
  switch (mode) {
    case ResizeMode::kMove:
      if (d == Dir::kUp && w.top > 1) --n.top, --n.bottom;
      if (d == Dir::kDown && w.bottom < rows) ++n.top, ++n.bottom;
      if (d == Dir::kLeft && w.left > 1) --n.left, --n.right;
      if (d == Dir::kRight && w.right < pc::kColumns) ++n.left, ++n.right;
      break;
    case ResizeMode::kGrow:
      if (d == Dir::kUp && w.top > 1) --n.top;
      if (d == Dir::kDown && w.bottom < rows) ++n.bottom;
      if (d == Dir::kLeft && w.left > 1) --n.left;
      if (d == Dir::kRight && w.right < pc::kColumns) ++n.right;
      break;
    // Shrinking moves the edge opposite the arrow: Up raises the bottom, Right pushes the left
    // edge in. A text height of 3 can still go to 2, but 2 stays.
    case ResizeMode::kShrink:
      if (d == Dir::kUp && height > 2) --n.bottom;
      if (d == Dir::kDown && height > 2) ++n.top;
      if (d == Dir::kLeft && width > s.min_width) --n.right;
      if (d == Dir::kRight && width > s.min_width) ++n.left;
      break;
    case ResizeMode::kNone:
      break;
  }
  ComputeTextArea(n, s.status_line, s.opt.ruler);
  return n;
}

Dir Direction(pc::Key k, ResizeMode mode) {
  if (k.ch == 0 || k.ch == 0xE0) {
    switch (k.scan) {
      case 72:
        return Dir::kUp;
      case 80:
        return Dir::kDown;
      case 75:
        return Dir::kLeft;
      case 77:
        return Dir::kRight;
    }
    return Dir::kNone;
  }
  // With Shift held, the keypad arrows arrive as the digits 8, 2, 4 and 6, so digits count as
  // arrows when growing or shrinking but not when moving.
  if (mode == ResizeMode::kMove) return Dir::kNone;
  switch (k.ch) {
    case '8':
      return Dir::kUp;
    case '2':
      return Dir::kDown;
    case '4':
      return Dir::kLeft;
    case '6':
      return Dir::kRight;
  }
  return Dir::kNone;
}

}  // namespace

void RunResizeMode() {
  auto& s = Ed();
  const uint8_t explode = s.win.flags & 0x40;
  s.win.flags &= ~0x40;
  const int width_before = s.TextWidth();
  for (;;) {
    const uint8_t shift = pc::ShiftFlags();
    if (!(shift & kScrollLock)) break;
    const ResizeMode mode = (shift & kLeftShift)    ? ResizeMode::kShrink
                            : (shift & kRightShift) ? ResizeMode::kGrow
                                                    : ResizeMode::kMove;
    if (mode != s.resize) {
      s.resize = mode;
      DrawStatusLine();
    }
    // Polling instead of waiting in ReadKey lets a change of Shift or Scroll Lock take effect
    // without a key.
    if (!pc::KeyWaiting()) {
      pc::Idle();
      continue;
    }
    // The shift keys held with the waiting key choose the mode of its step; a key that
    // comes after Scroll Lock went off belongs to the editor.
    const uint8_t with_key = pc::ShiftFlags();
    if (!(with_key & kScrollLock)) break;
    const ResizeMode key_mode = (with_key & kLeftShift)    ? ResizeMode::kShrink
                                : (with_key & kRightShift) ? ResizeMode::kGrow
                                                           : ResizeMode::kMove;
    if (key_mode != s.resize) {
      s.resize = key_mode;
      DrawStatusLine();
    }
    const pc::Key k = pc::ReadKey();
    if (k.ch == 27) {
      // Esc also clears the Scroll Lock state, since the mode belongs to Scroll Lock being on.
      pc::SetShiftFlags(pc::ShiftFlags() & ~kScrollLock);
      break;
    }
    const Dir d = Direction(k, key_mode);
    if (d == Dir::kNone) continue;
    const WindowRecord next = Step(s.win, key_mode, d);
    if (next.left == s.win.left && next.top == s.win.top && next.right == s.win.right &&
        next.bottom == s.win.bottom)
      continue;
    // Needs the old rectangle, so it has to run before s.win is replaced.
    Uncover(s.win);
    s.win = next;
    s.first_col = 1;
    DrawWindow();
  }
  s.resize = ResizeMode::kNone;
  // The flag taken off for the loop goes back before the copy, so memo_window keeps it too.
  s.win.flags |= explode;
  s.memo_window = s.win;
  DrawWindow();
  // Compares only the start and end widths: growing by one column and shrinking back asks nothing.
  // Without a yes, wrap_width keeps its old value.
  if (s.TextWidth() != width_before && s.wrap &&
      Dialogs().Message("Reformat text?", "BUTTONS=Yes No") == 'Y') {
    s.wrap_width = s.TextWidth();
    Reformat(s.wrap_width, true);
  }
}

}  // namespace qv::editor
