/*
 * Paints the running browse as character cells straight into video memory and fills its rows from
 * the table. LoadRows copies records into run.rows, and DrawRow paints from those copies without
 * touching the table. DrawStatus does ask the table for the record number and delete mark, so the
 * current row's record must be current when it runs. Drawing shares the column positions in run.x,
 * where -1 means not shown, and the rectangle in run.geo. AddRegions repeats the coordinates of
 * DrawMarks, so the two must change together.
 */
#include "browse/browse_view.h"

#include <algorithm>

#include "platform/pc.h"
#include "screen/input_events.h"
#include "screen/screen_output.h"
#include "screen/text_helpers.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/index_hooks.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv::browse_internal {

namespace {

constexpr uint8_t kVertical = 179, kDoubleLine = 205, kCross = 216, kUpT = 207;
constexpr uint8_t kTrack = 176, kThumb = 247, kUpArrow = 30, kDownArrow = 31;
constexpr uint8_t kLeftArrow = 17, kRightArrow = 16;

// The marks of the top frame line; their mouse regions span exactly their text.
const std::string kQuitMark = std::string("[") + static_cast<char>(254) + "=Quit]";
const std::string kMenuMark = std::string("[") + static_cast<char>(254) + "Menu]";
const int kQuitWidth = static_cast<int>(kQuitMark.size());
const int kMenuWidth = static_cast<int>(kMenuMark.size());

// Coordinates count from 1 and a cell off the screen is dropped, so callers may pass positions
// beyond an edge.
void PutCh(int col, int row, uint8_t ch, uint8_t attr) {
  if (col < 1 || col > pc::kColumns || row < 1 || row > pc::ScreenRows()) return;
  pc::CellAt(col - 1, row - 1) = {ch, attr};
}

// The joints of a double line with the frame's sides.
void JoinFrame(const Running& run, int row, uint8_t attr) {
  const Geometry& g = run.geo;
  if (!g.frame) return;
  const int style = BrowseState().box & 0x0F;
  const bool double_sides = style == 2 || style == 4;
  PutCh(g.left, row, double_sides ? 204 : 198, attr);
  PutCh(g.right, row, double_sides ? 185 : 181, attr);
}

// Each joint stands where a column's separator crosses the line, in the cell right after the
// column: x 2 with width 10 gives 12. A separator beyond inner_right is left out, which keeps the
// frame intact.
void DoubleLine(const Running& run, int row, uint8_t joint) {
  const Geometry& g = run.geo;
  const uint8_t a = NormalColor();
  for (int c = g.inner_left; c <= g.inner_right; ++c) PutCh(c, row, kDoubleLine, a);
  for (size_t j = 0; j < run.x.size(); ++j) {
    if (run.x[j] < 0) continue;
    const int sep = run.x[j] + run.command.columns[j].width;
    if (sep <= g.inner_right) PutCh(sep, row, joint, a);
  }
  JoinFrame(run, row, a);
}

void DrawMarks(const Running& run) {
  const Geometry& g = run.geo;
  if (!run.mouse || !g.frame) return;
  const uint8_t a = NormalColor();
  const int width = g.right - g.left + 1;
  // In a window of columns 1 to 20, the narrowest that gets these marks, the left arrows end at 9
  // and the right ones start at 12.
  if (width >= 20) {
    Put(g.left + 1, g.top, kQuitMark, a);
    if (!run.command.options.nomenu) Put(g.right - kMenuWidth, g.top, kMenuMark, a);
    const std::string l(1, static_cast<char>(kLeftArrow)), r(1, static_cast<char>(kRightArrow));
    Put(g.left + 1, g.bottom, l + l + l, a);
    Put(g.left + 5, g.bottom, l + l, a);
    Put(g.left + 8, g.bottom, l, a);
    Put(g.right - 8, g.bottom, r, a);
    Put(g.right - 6, g.bottom, r + r, a);
    Put(g.right - 3, g.bottom, r + r + r, a);
  }
  // The track needs three data rows, one for each arrow and one between. The thumb comes last
  // because the loop has filled its cell with track.
  if (g.last_data_row - g.first_data_row >= 2) {
    PutCh(g.right, g.first_data_row, kUpArrow, a);
    PutCh(g.right, g.last_data_row, kDownArrow, a);
    for (int y = g.first_data_row + 1; y < g.last_data_row; ++y) PutCh(g.right, y, kTrack, a);
    PutCh(g.right, ThumbRow(run), kThumb, a);
  }
}

std::string Cut(const std::string& s, int width) {
  std::string t = s.substr(0, static_cast<size_t>(std::max(width, 0)));
  t.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return t;
}

}  // namespace

void Put(int col, int row, const std::string& text, uint8_t attr, int max_col) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = col + static_cast<int>(i);
    if (c > max_col) break;
    PutCh(c, row, static_cast<uint8_t>(text[i]), attr);
  }
}

// The thumb stays in the middle whatever the record: data rows 4 to 22 put it on 13. AddRegions
// takes the 0 to mean no track.
int ThumbRow(const Running& run) {
  const Geometry& g = run.geo;
  if (g.last_data_row - g.first_data_row < 2) return 0;
  return (g.first_data_row + g.last_data_row) / 2;
}

void DrawHeadings(const Running& run) {
  const Geometry& g = run.geo;
  const uint8_t a = NormalColor();
  Put(g.inner_left, g.heading_row, std::string(static_cast<size_t>(g.InnerWidth()), ' '), a);
  for (size_t j = 0; j < run.x.size(); ++j) {
    if (run.x[j] < 0) continue;
    const Column& c = run.command.columns[j];
    Put(run.x[j], g.heading_row, Cut(c.heading, c.width), a, g.inner_right);
    if (run.x[j] + c.width <= g.inner_right) PutCh(run.x[j] + c.width, g.heading_row, kVertical, a);
  }
  DoubleLine(run, g.heading_row + 1, kCross);
  if (g.status_row_used) DoubleLine(run, g.status_row - 1, kUpT);
}

void DrawRow(const Running& run, int i) {
  const Geometry& g = run.geo;
  const State& s = BrowseState();
  const int y = g.first_data_row + i;
  const Row& r = run.rows[static_cast<size_t>(i)];
  // Record 0 marks a blank row past the end: it keeps the normal colour and empty cells, but its
  // separators are still drawn.
  const uint8_t base = r.record != 0 && r.deleted ? s.deleted_attr : NormalColor();
  Put(g.inner_left, y, std::string(static_cast<size_t>(g.InnerWidth()), ' '), NormalColor());
  const uint8_t freeze = run.command.options.freeze;
  for (size_t j = 0; j < run.x.size(); ++j) {
    if (run.x[j] < 0) continue;
    const Column& c = run.command.columns[j];
    uint8_t a = base;
    // With FREEZE the highlight appears only if the current column shows the frozen field;
    // otherwise no cell of the row stands out.
    if (r.record != 0 && i == run.row && static_cast<int>(j) == run.current &&
        (freeze == 0 || c.field == freeze))
      a = r.deleted ? s.deleted_current_attr : EnhancedColor();
    const std::string text = r.record != 0 && j < r.cells.size() ? r.cells[j] : "";
    Put(run.x[j], y, Cut(text, c.width), a, g.inner_right);
    if (run.x[j] + c.width <= g.inner_right) PutCh(run.x[j] + c.width, y, kVertical, base);
  }
}

void DrawRows(const Running& run) {
  for (int i = 0; i < static_cast<int>(run.rows.size()); ++i) DrawRow(run, i);
}

// Each pass puts three dots in place of four characters near the middle, making the name one
// shorter. For width 8, ABCDEFGHIJ becomes AB...GHIJ, then A...GHIJ. Below width 3 the dots have
// no room, so Cut just truncates.
std::string FitName(std::string name, int width) {
  while (static_cast<int>(name.size()) > width && width >= 3) {
    const int at = static_cast<int>(name.size()) / 2 - 2;  // from 1
    const size_t from = static_cast<size_t>(std::max(at - 1, 0));
    name = name.substr(0, from) + "..." + name.substr(std::min(name.size(), from + 4));
  }
  return Cut(name, width);
}

void DrawStatus(const Running& run) {
  const Geometry& g = run.geo;
  if (!g.status_row_used) return;
  const int y = g.status_row;
  const int w = g.InnerWidth();
  const int x = g.inner_left;
  if (run.command.options.nostatus) {
    Put(x, y, std::string(static_cast<size_t>(w), ' '), NormalColor());
    return;
  }
  const uint8_t a = BrowseState().status_attr;
  // The line is composed in a string whose positions count from 0. `place` drops whatever passes
  // its end, so a narrow window loses the rightmost parts.
  std::string line(static_cast<size_t>(w), ' ');
  auto place = [&line, w](int at, const std::string& t) {
    for (size_t i = 0; i < t.size() && at + static_cast<int>(i) < w; ++i) line[at + i] = t[i];
  };
  const std::string bar(1, static_cast<char>(kVertical));
  const IndexHooks& h = GetIndexHooks();
  // With an index open the name is held to 25 characters, because a bar follows at 25, the index
  // file at 26 to 37 and its key from 39.
  place(0, FitName(DbfName(), run.index_open ? 25 : 54));
  if (run.index_open) {
    place(25, bar);
    if (w > 38 && h.IndexFileName) {
      std::string name = h.IndexFileName(1);
      size_t slash = name.find_last_of("/\\:");
      if (slash != std::string::npos) name.erase(0, slash + 1);
      place(26, Cut(name, 12));
      place(38, bar);
    }
    if (w > 54 && h.IndexKeyMaker) {
      KeyMaker km = h.IndexKeyMaker(1);
      place(39, Cut(km ? km() : std::string(), 15));
    }
  }
  if (w > 59) place(59, bar);
  // Number and count take 60 to 70 and a bar 72, hence a width over 73. Widths 67 to 73 get the
  // record number alone, in five places.
  if (w > 73) {
    place(60, Cut(std::to_string(RecNo()) + "/" + std::to_string(RecCount()), 11));
    place(72, bar);
  } else if (w > 66) {
    place(60, Cut(std::to_string(RecNo()), 5));
  }
  if (w >= 77) place(73, Deleted() ? "Del" : "   ");
  Put(x, y, line, a);
}

void DrawAll(Running& run) {
  const Geometry& g = run.geo;
  const State& s = BrowseState();
  // Writing video memory under a visible pointer can leave a stray mark when it next moves, so it
  // stays hidden until the redraw is done.
  HideMousePointer();
  if (g.frame) {
    DrawBox(g.left, g.top, g.right, g.bottom, s.box, s.title);
  } else {
    for (int y = g.top; y <= g.bottom; ++y)
      Put(g.left, y, std::string(static_cast<size_t>(g.right - g.left + 1), ' '), NormalColor());
    if (!s.title.empty()) Put(g.left, g.top, s.title, NormalColor(), g.right);
  }
  DrawMarks(run);
  DrawHeadings(run);
  DrawRows(run);
  DrawStatus(run);
  ShowMousePointer();
}

void AddRegions(const Running& run) {
  const Geometry& g = run.geo;
  if (!run.mouse) return;
  AddMouseRegion(kLeftPressed, kIdCells, g.inner_left, g.first_data_row, g.inner_right,
                 g.last_data_row);
  if (!g.frame) return;
  if (g.right - g.left + 1 >= 20) {
    AddMouseRegion(kLeftPressed, kIdQuit, g.left + 1, g.top, g.left + kQuitWidth, g.top);
    if (!run.command.options.nomenu)
      AddMouseRegion(kLeftPressed, kIdMenu, g.right - kMenuWidth, g.top, g.right - 1, g.top);
    AddMouseRegion(kLeftPressed, kIdFirstColumn, g.left + 1, g.bottom, g.left + 3, g.bottom);
    AddMouseRegion(kLeftPressed, kIdPageLeft, g.left + 5, g.bottom, g.left + 6, g.bottom);
    AddMouseRegion(kLeftPressed, kIdLeft, g.left + 8, g.bottom, g.left + 8, g.bottom);
    AddMouseRegion(kLeftPressed, kIdRight, g.right - 8, g.bottom, g.right - 8, g.bottom);
    AddMouseRegion(kLeftPressed, kIdPageRight, g.right - 6, g.bottom, g.right - 5, g.bottom);
    AddMouseRegion(kLeftPressed, kIdLastColumns, g.right - 3, g.bottom, g.right - 1, g.bottom);
  }
  // The thumb has no region, and a track part gets one only if it holds a row: for data rows 4 to
  // 7 the thumb is on 5, with nothing above and row 6 below.
  const int thumb = ThumbRow(run);
  if (thumb != 0) {
    AddMouseRegion(kLeftPressed, kIdTop, g.right, g.first_data_row, g.right, g.first_data_row);
    AddMouseRegion(kLeftPressed, kIdBottom, g.right, g.last_data_row, g.right, g.last_data_row);
    if (thumb - 1 > g.first_data_row)
      AddMouseRegion(kLeftPressed, kIdTrackAbove, g.right, g.first_data_row + 1, g.right,
                     thumb - 1);
    if (thumb + 1 < g.last_data_row)
      AddMouseRegion(kLeftPressed, kIdTrackBelow, g.right, thumb + 1, g.right, g.last_data_row - 1);
  }
}

// Takes the text of all columns, shown or not, because DrawRow finds a cell by its column number.
Row ReadCurrentRow(const Running& run) {
  Row r;
  r.record = RecNo();
  r.deleted = Deleted();
  r.cells.reserve(run.command.columns.size());
  for (const Column& c : run.command.columns) r.cells.push_back(FieldText(c.field));
  return r;
}

int FilledRows(const Running& run) {
  int n = 0;
  for (const Row& r : run.rows)
    if (r.record != 0) ++n;
  return n;
}

// Rows not reached keep record 0 and so stay blank. Reading stops at a full window, the end of the
// table or a standing error; if nothing was read, the table is not moved back.
void LoadRows(Running& run, int32_t top, int row) {
  const int n = run.geo.DataRows();
  run.rows.assign(static_cast<size_t>(n), Row{});
  if (RecNo() != top || dEOF()) GO(top);
  int filled = 0;
  while (filled < n && !dEOF() && ErrorCode() == 0) {
    run.rows[static_cast<size_t>(filled++)] = ReadCurrentRow(run);
    if (filled < n) SKIP(1);
  }
  if (filled == 0) {
    run.row = 0;
    return;
  }
  // With five rows filled, a wanted row 10 becomes 4. Reading has left the table on the last row
  // or past the end, so GO brings back the current row's record.
  run.row = std::clamp(row, 0, filled - 1);
  const int32_t want = run.rows[static_cast<size_t>(run.row)].record;
  if (RecNo() != want || dEOF()) GO(want);
}

}  // namespace qv::browse_internal
