/*
 * Writes data-entry fields straight into the screen's character cells. A drawing call for a GET
 * looks the entry up by number, chooses text and attribute, and passes them to PutText, which
 * leaves window placement, wrapping and clipping to ForCells. FieldCell repeats that wrapping
 * arithmetic, so the two must change together or the reported position no longer matches the drawn
 * text.
 */
#include "forms/draw_get.h"

#include <algorithm>

#include "forms/forms_state.h"
#include "forms/get_table.h"
#include "forms/picture.h"
#include "platform/console.h"
#include "platform/pc.h"
#include "screen/input_events.h"
#include "screen/screen_output.h"

namespace qv {

namespace {

// Visits the cells of `len` columns from a window-relative column and row; columns
// past 80 go on over the following rows. Cells off the screen are skipped.
template <typename Fn>
void ForCells(int col, int row, int len, Fn fn) {
  // The window supplies only the origin: cells are clipped at the screen's edges, not at the
  // window's right or bottom edge.
  con::Rect w = con::CurrentWindow();
  HideMousePointer();
  for (int i = 0; i < len; ++i) {
    int c = col + i;
    // Column 0 comes up when a field in column 1 has a left delimiter; it is dropped, not wrapped
    // back to the row above.
    if (c < 1) continue;
    // From column 79, i = 2 gives c = 81, which becomes column 1 of the next row.
    int r = row + (c - 1) / 80;
    c = (c - 1) % 80 + 1;
    int ac = w.x1 + c - 1, ar = w.y1 + r - 1;
    if (ac < 1 || ac > pc::kColumns || ar < 1 || ar > pc::ScreenRows()) continue;
    fn(pc::CellAt(ac - 1, ar - 1), i);
  }
  ShowMousePointer();
}

void PutText(int col, int row, const std::string& text, uint8_t attr) {
  ForCells(col, row, static_cast<int>(text.size()), [&](pc::Cell& cell, int i) {
    cell.ch = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
    cell.attr = attr;
  });
}

uint8_t ValueAttr(const GetEntry& g, GetLook look) {
  if (look == GetLook::kSay) return g.normal_color;
  if (look == GetLook::kActive && SelectedColor() != 0) return SelectedColor();
  return g.enhanced_color;
}

}  // namespace

void DrawGet(int n, GetLook look) {
  GetEntry* g = GetAt(n);
  if (g == nullptr) return;
  if (look == GetLook::kSay) {
    if (!g->label.empty()) PutText(g->label_col, g->row, g->label, g->normal_color);
  } else {
    if (!g->left_delim.empty()) PutText(g->field_col - 1, g->row, g->left_delim, g->normal_color);
    if (!g->right_delim.empty()) PutText(g->last_col + 1, g->row, g->right_delim, g->normal_color);
  }
  PutText(g->field_col, g->row, DisplayText(*g), ValueAttr(*g, look));
}

void DrawGets(GetLook look) {
  for (int n = 1; n <= GetCount(); ++n) DrawGet(n, look);
}

void DrawEditText(int n, const std::string& text, GetLook look, int from) {
  GetEntry* g = GetAt(n);
  if (g == nullptr) return;
  // A scrolling field shows its columns from the first shown position on.
  const int view = g->scroll_length > 0 ? g->shown_from : 0;
  int to = static_cast<int>(text.size());
  // With shown_from 10, a shown width of 20, a text of 50 and from 15, positions 15 to 29 are
  // drawn, starting 5 columns into the field.
  if (g->scroll_length > 0) to = std::min(to, view + g->ShownWidth());
  from = std::max({from, view, 0});
  if (from >= to) return;
  std::string shown = text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  // Only the copy is masked, and blanks stay blank.
  if (g->type == kGetPassword)
    for (char& c : shown)
      if (c != ' ') c = '*';
  PutText(g->field_col + from - view, g->row, shown, ValueAttr(*g, look));
}

void PutFieldText(int col, int row, const std::string& text, uint8_t attr) {
  PutText(col, row, text, attr);
}

void RecolorCells(int col, int row, int len, uint8_t attr) {
  ForCells(col, row, len, [&](pc::Cell& cell, int) { cell.attr = attr; });
}

// The result is window-relative, like field_col. For a field in column 70, position 15 gives c =
// 85, so column 5 of the next row. An unknown GET counts from column 1, row 1.
void FieldCell(int n, int i, int& col, int& row) {
  GetEntry* g = GetAt(n);
  if (g && g->scroll_length > 0) i -= g->shown_from;
  int c = (g ? g->field_col : 1) + i;
  row = (g ? g->row : 1) + (c - 1) / 80;
  col = (c - 1) % 80 + 1;
}

}  // namespace qv
