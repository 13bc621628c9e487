/*
 * Computes where the parts of a browse stand on the screen, without drawing. MakeGeometry turns
 * the window and options into rows and columns, SetWidths fits the column widths to the inner
 * width, and PlaceColumns then gives the shown columns their x. The two page functions walk those
 * widths backwards to find where a screenful starts. Locked columns take their space at the left
 * before the scrolling ones.
 */
#include "browse/browse_layout.h"

#include <algorithm>

#include "table/fields.h"

namespace qv::browse_internal {

Geometry MakeGeometry(const State& s, const Options& o) {
  Geometry g;
  g.left = s.left;
  g.top = s.top;
  g.right = s.right;
  g.bottom = s.bottom;
  const int style = s.box & 0x0F;
  g.frame = style >= 1 && style <= 5;
  if (g.frame) {
    g.inner_left = g.left + 1;
    g.inner_right = g.right - 1;
    g.inner_top = g.top + 1;
    g.inner_bottom = g.bottom - 1;
  } else {
    g.inner_left = g.left;
    g.inner_right = g.right;
    g.inner_top = s.title.empty() ? g.top : g.top + 1;
    g.inner_bottom = g.bottom;
  }
  g.heading_row = g.inner_top;
  g.first_data_row = g.heading_row + 2;
  g.status_row_used = !(o.nostatus && o.noprompt);
  g.status_row = g.inner_bottom;
  // In a framed window from row 1 to 25 the headings are on row 2, the data on 4 to 22 and the
  // status on 24; without a status row the data runs to 24.
  g.last_data_row = g.status_row_used ? g.inner_bottom - 2 : g.inner_bottom;
  if (g.last_data_row < g.first_data_row) g.last_data_row = g.first_data_row;
  return g;
}

bool HoldsADataRow(const State& s) {
  const Geometry g = MakeGeometry(s, Options{});
  // Tests the value before the clamp, because MakeGeometry reports one data row even in a window
  // too low for it.
  return g.inner_bottom - 2 >= g.first_data_row;
}

bool SetWidths(std::vector<Column>& columns, int inner_width, int lock) {
  int locked_space = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    Column& c = columns[i];
    int w = FieldType(c.field) == 'M' ? 4 : FieldLen(c.field);
    w = std::max(w, static_cast<int>(c.heading.size()));
    w = std::min(w, inner_width);
    c.width = std::max(w, 1);
    if (static_cast<int>(i) < lock) locked_space += c.width + 1;
  }
  // An inner width of 78 with locked widths 10 and 20 leaves 78 - 11 - 21 = 46 as the limit for a
  // scrolling column.
  const int left = inner_width - locked_space;
  if (lock > 0 && left <= 0) return false;
  for (size_t i = static_cast<size_t>(lock); i < columns.size(); ++i)
    columns[i].width = std::min(columns[i].width, left);
  return true;
}

int LockedColumns(int lock, int field_count, int column_count) {
  if (lock < 0 || lock > field_count) return 0;
  return std::min(lock, column_count);
}

void PlaceColumns(Running& run) {
  const auto& cols = run.command.columns;
  const int n = static_cast<int>(cols.size());
  run.x.assign(static_cast<size_t>(n), -1);
  int x = run.geo.inner_left;
  run.last_shown = -1;
  for (int i = 0; i < run.lock && i < n; ++i) {
    run.x[static_cast<size_t>(i)] = x;
    x += cols[static_cast<size_t>(i)].width + 1;
    run.last_shown = i;
  }
  // The upper bound is raised to lock because std::clamp needs low <= high, also when every column
  // is locked.
  run.first_scroll = std::clamp(run.first_scroll, run.lock, std::max(run.lock, n - 1));
  for (int i = run.first_scroll; i < n; ++i) {
    const int w = cols[static_cast<size_t>(i)].width;
    // The first scrolling column is placed whether it fits or not, so a view never lacks one.
    if (i > run.first_scroll && x + w - 1 > run.geo.inner_right) break;
    run.x[static_cast<size_t>(i)] = x;
    x += w + 1;
    run.last_shown = i;
  }
}

namespace {
int ScrollSpace(const Running& run) {
  int used = 0;
  for (int i = 0; i < run.lock; ++i) used += run.command.columns[static_cast<size_t>(i)].width + 1;
  return run.geo.InnerWidth() - used;
}
}  // namespace

int LastPageStart(const Running& run) {
  const auto& cols = run.command.columns;
  const int n = static_cast<int>(cols.size());
  if (n <= run.lock) return run.lock;
  const int space = ScrollSpace(run);
  int first = n - 1;
  int used = cols[static_cast<size_t>(first)].width;
  // Widths 10, 20, 30, 15 in a space of 60: 15 + 31 = 46 fits, 21 more makes 67, so the page
  // starts at index 2.
  while (first - 1 >= run.lock && used + 1 + cols[static_cast<size_t>(first - 1)].width <= space) {
    --first;
    used += 1 + cols[static_cast<size_t>(first)].width;
  }
  return first;
}

int PreviousPageStart(const Running& run, int first) {
  const auto& cols = run.command.columns;
  if (first <= run.lock) return run.lock;
  const int space = ScrollSpace(run);
  int start = first - 1;
  int used = cols[static_cast<size_t>(start)].width;
  while (start - 1 >= run.lock && used + 1 + cols[static_cast<size_t>(start - 1)].width <= space) {
    --start;
    used += 1 + cols[static_cast<size_t>(start)].width;
  }
  return start;
}

}  // namespace qv::browse_internal
