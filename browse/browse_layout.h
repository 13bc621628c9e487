// The layout of a browse: the screen geometry derived from the window and the options,
// the column widths, the locked columns and which columns fit the width from the first
// scrolling column on.
//
// Pure computations on the running state; the only failure is locked columns that
// fill the window, which SetWidths reports by returning false (the caller raises 220).
#pragma once

#include "browse/browse_state.h"

namespace qv::browse_internal {

// The rows and columns of the window for the options in force.
Geometry MakeGeometry(const State& s, const Options& o);

// Whether the window of the settings holds a data row with the status line in use
// (a frame takes two rows, the headings and the double lines three, the status row
// one); SetBrowseWindow refuses a window that does not.
bool HoldsADataRow(const State& s);

// The widths of the columns for the inner width and the locked columns; false when
// the locked columns alone fill the inner width.
bool SetWidths(std::vector<Column>& columns, int inner_width, int lock);

// The locked columns in force for LOCK n: 0 when n is negative or above the table's
// field count, and never more than the columns there are.
int LockedColumns(int lock, int field_count, int column_count);

// Places the locked columns and the scrolling columns from run.first_scroll on
// (run.x, run.last_shown).
void PlaceColumns(Running& run);

// The first scrolling column of the view that ends with the last column (Ctrl-End),
// and of the screenful before the one starting at `first` (Ctrl-Left).
int LastPageStart(const Running& run);
int PreviousPageStart(const Running& run, int first);

}  // namespace qv::browse_internal
