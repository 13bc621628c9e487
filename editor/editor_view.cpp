/*
 * Draws the editor's window from the shared state straight into the screen cells. DrawWindow
 * paints everything, while the key loop uses DrawAfterCommand, which waits until no keys are
 * pending and then lets CatchUpDrawing repaint the status line, ruler and text. ComputeTextArea
 * must have run first, because the drawing positions come from the text area it sets. Hiding and
 * showing the cursor are counted and must be paired, so that nested drawing routines do not make
 * it flicker.
 */
#include "editor/editor_view.h"

#include <algorithm>

#include "editor/text_edits.h"
#include "platform/pc.h"

namespace qv::editor {

namespace {
EditorState& S() {
  return Ed();
}
}  // namespace

// The low four flag bits mean a frame, which costs a cell on each side. A framed 80 by 25 window
// with a status line gets text columns 2 to 79 and rows 3 to 24; a ruler takes the last text row,
// leaving 3 to 23.
void ComputeTextArea(WindowRecord& w, bool status_line, bool ruler) {
  if ((w.flags & 0x0F) != 0) {
    w.text_left = w.left + 1;
    w.text_right = w.right - 1;
    w.text_bottom = w.bottom - 1;
    w.text_top = status_line ? w.top + 2 : w.top + 1;
  } else {
    w.text_left = w.left;
    w.text_right = w.right;
    w.text_bottom = w.bottom;
    w.text_top = status_line ? w.top + 1 : w.top;
  }
  if (ruler) --w.text_bottom;
}

void WriteCells(int col, int row, const std::string& text, uint8_t attr) {
  if (row < 1 || row > pc::ScreenRows()) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = col + static_cast<int>(i);
    // Characters left of column 1 are skipped one by one, so the visible rest of the text still
    // lands in its right place.
    if (c < 1) continue;
    if (c > pc::kColumns) break;
    pc::CellAt(c - 1, row - 1) = {static_cast<uint8_t>(text[i]), attr};
  }
}

void FillCells(int col, int row, int width, uint8_t ch, uint8_t attr) {
  if (width > 0) WriteCells(col, row, std::string(width, static_cast<char>(ch)), attr);
}

std::string StatusText() {
  const auto& s = S();
  std::string name = std::string(s.modified ? "*" : " ") + " >> MEMO << ";
  // The mode names take the name part's 13 columns, so the line and column numbers stay
  // where the short status update writes them.
  switch (s.resize) {
    case ResizeMode::kGrow:
      name = "Grow Mode    ";
      break;
    case ResizeMode::kShrink:
      name = "Shrink Mode  ";
      break;
    case ResizeMode::kMove:
      name = "Move Mode    ";
      break;
    case ResizeMode::kNone:
      break;
  }
  // The name part fills columns 1 to 13 and " Line " 14 to 19, so the line number starts at 20 and
  // the column number at 30. ShortStatus writes to these fixed places; a change here must be made
  // there too.
  std::string t = name + " Line " + PadTo(std::to_string(s.line), 5) + " Col " +
                  PadTo(std::to_string(s.col), 3) + " " + (s.insert ? "Insert   " : "OverWrite") +
                  " " + (s.wrap ? "Wrap ON " : "Wrap OFF") + " " +
                  (s.block.marked ? "Block" : "     ");
  if (t.size() > 80) t.resize(80);
  return t;
}

namespace {
int StatusRow() {
  return S().win.text_top - 1;
}
}  // namespace

void DrawStatusLine() {
  auto& s = S();
  if (!s.status_line || s.suppress) return;
  if (s.text.Count() > s.text.LineLimit()) ReportLineLimit();
  const int w = s.TextWidth();
  // Padded and then cut, so the text covers exactly the width and old characters do not remain.
  WriteCells(s.win.text_left, StatusRow(), PadTo(StatusText(), w).substr(0, w),
             s.Attr(kPairStatus));
}

void ShortStatus() {
  auto& s = S();
  if (s.status_line && !s.suppress) {
    const int w = s.TextWidth();
    const uint8_t a = s.Attr(kPairStatus);
    auto put = [&](int col, const std::string& t) {
      // Cuts a field at the right edge of the text area. With a width of 25, the field at 20 has
      // room for 6 characters and the one at 30 is left out.
      const int room = w - (col - 1);
      if (room > 0) WriteCells(s.win.text_left + col - 1, StatusRow(), t.substr(0, room), a);
    };
    // In the resize modes this cell holds the first letter of the mode name.
    if (s.resize == ResizeMode::kNone) put(1, s.modified ? "*" : " ");
    put(20, PadTo(std::to_string(s.line), 5));
    put(30, PadTo(std::to_string(s.col), 3));
  }
  DrawScrollBars();
}

void DrawRuler() {
  auto& s = S();
  if (!s.opt.ruler || s.opt.fullscreen) return;
  const int w = s.TextWidth(), row = s.win.text_bottom + 1;
  // The start is limited to the ruler's length because substr throws when it begins past the end.
  std::string r = s.ruler.substr(std::min<size_t>(s.ruler.size(), s.first_col - 1));
  r = PadTo(r, w).substr(0, w);
  // The wrap mark is set only if its column is in view, which also keeps the index inside the
  // string. With the view at column 1, a wrap width of 65 marks index 64.
  if (s.wrap && s.wrap_width >= s.first_col && s.wrap_width < s.first_col + w)
    r[s.wrap_width - s.first_col] = ']';
  WriteCells(s.win.text_left, row, r, s.Attr(kPairStatus));
}

int VerticalThumbRow() {
  const auto& s = S();
  const auto& w = s.win;
  const int span = w.bottom - w.top - 3;
  const int per = span > 0 ? s.text.Count() / span : 0;
  if (per == 0) return w.top + 2;
  return std::min(w.top + 2 + s.line / per, w.bottom - 2);
}

// With columns 1 to 80 each track cell stands for 254 / 74 = 3 text columns, so column 30 puts the
// thumb at 4 + 10 = 14.
int HorizontalThumbColumn() {
  const auto& s = S();
  const auto& w = s.win;
  const int span = w.right - w.left - 5;
  const int per = span > 0 ? 254 / span : 0;
  if (per == 0) return w.left + 3;
  return std::clamp(w.left + 3 + s.col / per, w.left + 3, w.right - 3);
}

void DrawScrollBars() {
  auto& s = S();
  if (!s.scroll_bars) return;
  const auto& w = s.win;
  const uint8_t a = s.Attr(kPairFrame);
  WriteCells(w.left + 2, w.bottom, "\x11", a);
  WriteCells(w.right - 2, w.bottom, "\x10", a);
  // The track is drawn before the thumb, which then overwrites one of its cells.
  FillCells(w.left + 3, w.bottom, w.right - w.left - 5, 0xB0, a);
  WriteCells(HorizontalThumbColumn(), w.bottom, "\xFE", a);
  WriteCells(w.right, w.top + 1, "\x1E", a);
  WriteCells(w.right, w.bottom - 1, "\x1F", a);
  for (int r = w.top + 2; r <= w.bottom - 2; ++r) WriteCells(w.right, r, "\xB0", a);
  // A lower window has no track row between the arrows, so it gets no thumb.
  if (w.bottom - w.top >= 4) WriteCells(w.right, VerticalThumbRow(), "\xFE", a);
}

void DrawText() {
  auto& s = S();
  HideEditorCursor();
  if (s.line - s.row < 0) s.row = s.line;
  const int w = s.TextWidth(), h = s.TextHeight();
  const uint8_t text_attr = s.Attr(kPairText), block_attr = s.Attr(kPairBlock);
  const auto& b = s.block;
  for (int i = 1; i <= h; ++i) {
    const int n = s.line - s.row + i;
    const int y = s.win.text_top + i - 1;
    if (n > s.text.Count() || n > s.text.LineLimit() || !s.text.HasEntry(n)) {
      FillCells(s.win.text_left, y, w, ' ', text_attr);
      continue;
    }
    std::string l = s.text.Line(n);
    // The soft return is a mark stored at the end of a wrapped line and is not shown.
    if (!l.empty() && l.back() == kSoftReturn) l.pop_back();
    for (int x = 0; x < w; ++x) {
      const int c = s.first_col + x;
      const uint8_t ch = c <= static_cast<int>(l.size()) ? static_cast<uint8_t>(l[c - 1]) : ' ';
      bool in_block = false;
      // The highlight stops at the end of the line's text, so the blanks after it keep the text
      // colour.
      if (b.marked && n >= b.begin.line && n <= b.end.line && c <= static_cast<int>(l.size())) {
        in_block = true;
        if (n == b.begin.line && c < b.begin.col) in_block = false;
        // The end column itself is not part of the block: marks at 3 and 6 on one line highlight
        // columns 3, 4 and 5.
        if (n == b.end.line && b.end.col != kEndOfLine && c >= b.end.col) in_block = false;
      }
      // Direct cell writes: the bottom-right cell never scrolls the screen.
      pc::CellAt(s.win.text_left + x - 1, y - 1) = {ch, in_block ? block_attr : text_attr};
    }
  }
  ShortStatus();
  ShowEditorCursor();
}

void DrawAfterCommand() {
  // Marked stale first, because CatchUpDrawing does nothing otherwise; with keys pending the mark
  // stays for a later call.
  S().stale = true;
  if (!pc::KeysPending()) CatchUpDrawing();
}

void CatchUpDrawing() {
  auto& s = S();
  if (!s.stale) return;
  s.stale = false;
  DrawStatusLine();
  DrawRuler();
  DrawText();
}

void DrawWindow() {
  auto& s = S();
  HideEditorCursor();
  if (!s.opt.fullscreen && (s.win.flags & 0x0F) != 0)
    Dialogs().DrawBox(s.win.left, s.win.top, s.win.right, s.win.bottom, s.win.flags & ~0x40,
                      s.win.title, s.Attr(kPairFrame));
  for (int r = s.win.text_top; r <= s.win.text_bottom; ++r)
    FillCells(s.win.text_left, r, s.TextWidth(), ' ', s.Attr(kPairText));
  // Comes after the box, since the bars are written over its right and bottom sides.
  DrawScrollBars();
  DrawStatusLine();
  DrawRuler();
  DrawText();
  ShowEditorCursor();
}

namespace {
// Video mode 7 is the monochrome text mode, whose taller characters need a lower cursor line.
uint8_t ShapeBase() {
  return pc::VideoMode() == 7 ? 11 : 6;
}
}  // namespace

// Only the outermost call changes the shape; bit 0x20 in the start line turns the cursor off.
void HideEditorCursor() {
  if (S().hide_count++ == 0) pc::SetCursorShape(0x20 | 14, 0);
}

void ShowEditorCursor() {
  auto& s = S();
  // A call with the counter already at 0 is allowed and simply sets the shape again.
  if (s.hide_count > 0) --s.hide_count;
  if (s.hide_count > 0) return;
  const uint8_t base = ShapeBase();
  pc::SetCursorShape(s.insert ? base - 2 : base, base + 1);
}

void PlaceCursor() {
  auto& s = S();
  // SetCursorPos counts from 0: with the text area starting at column 2, text column 5 is screen
  // column 6 and is passed as 5.
  pc::SetCursorPos(s.win.text_left + (s.col - s.first_col) - 1, s.win.text_top + s.row - 2);
}

}  // namespace qv::editor
