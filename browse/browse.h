// The table browser: BROWSE shows the table of the current work area in rows and
// columns inside a framed window and lets the user move, edit cells in place and run
// its menu of table operations; SetBrowseWindow and SetBrowseColors set the window
// and colours it uses (kept for the whole program).
//
// The browse owns nothing beyond its run: every setting it changes while running
// (colours, GET delimiters, the escape switch, the coordinate mode, the cursor, the
// mouse regions) is put back when it ends. Failures go through the shared error state:
// 220 "Locked columns exceed Browse window [BROWSE]" when the locked columns fill the
// window, and whatever the table engine raises during the run.
#pragma once

#include <string>

namespace qv {

void InitBrowse();
void ShutdownBrowse();

// Runs the browse (see docs/browse.md for the command grammar). Returns at once when
// the current work area has no table, the table is empty or at its end. After Enter
// or Escape, LastKey holds 13 or 27.
void BROWSE(const std::string& command);

// The window rectangle (in the zero-based coordinate mode: top, left, bottom, right
// from 0), the box style (low four bits the frame kind, 0 for none) and the title of
// at most 80 characters. Refused when the fourth argument is less than the second + 4
// or the first equals the third.
void SetBrowseWindow(int left, int top, int right, int bottom, int box_style,
                     const std::string& title);
// Deleted cells, the current cell of a deleted record, the status line; colours 0-15.
void SetBrowseColors(int deleted_fg, int deleted_bg, int deleted_current_fg, int deleted_current_bg,
                     int status_fg, int status_bg);

}  // namespace qv
