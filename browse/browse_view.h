// Drawing the running browse: the frame with its title and mouse marks, the headings,
// the data rows (ordinary, deleted and current cells), the status line, and the rows'
// contents read from the table.
//
// Everything is drawn straight into video memory at screen coordinates and clipped to
// it. Loading rows moves the table (GO, SKIP) and leaves the record of the current row
// current; table errors stand in the shared error state.
#pragma once

#include <cstdint>
#include <string>

#include "browse/browse_state.h"

namespace qv::browse_internal {

// Mouse region identifiers of the marks and the data area.
enum MouseId : int {
  kIdQuit = 1,
  kIdMenu,
  kIdFirstColumn,  // three left arrows: Ctrl-Home
  kIdPageLeft,     // two: Ctrl-Left
  kIdLeft,         // one: Left
  kIdRight,        // one right arrow: Right
  kIdPageRight,    // two: Ctrl-Right
  kIdLastColumns,  // three: Ctrl-End
  kIdTop,          // up arrow: Home
  kIdBottom,       // down arrow: End
  kIdTrackAbove,   // Up
  kIdTrackBelow,   // Down
  kIdCells,
};

// Writes text in one attribute at a 1-based screen position, clipped to `max_col`.
void Put(int col, int row, const std::string& text, uint8_t attr, int max_col = 80);

// The whole screen: frame, marks, headings, lines, rows and status line.
void DrawAll(Running& run);
void DrawHeadings(const Running& run);
void DrawRows(const Running& run);
void DrawRow(const Running& run, int i);
void DrawStatus(const Running& run);
// Registers the mouse regions of the marks and the data area.
void AddRegions(const Running& run);
// Row of the thumb on the scroll track (0 when there is no track).
int ThumbRow(const Running& run);

// The current record as a row of the view.
Row ReadCurrentRow(const Running& run);
// Fills the rows from `top` on (following records in table order, blank rows past the
// end) and makes the record on data row `row` current (the last filled row when `row`
// lies beyond them).
void LoadRows(Running& run, int32_t top, int row);
// The number of filled rows.
int FilledRows(const Running& run);

// The file-name fitting of the status line: shortened in the middle with "..." until
// it fits `width`, then padded with blanks.
std::string FitName(std::string name, int width);

}  // namespace qv::browse_internal
