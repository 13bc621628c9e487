// The progress box: a framed bar that grows as a long operation reads through a table,
// under an optional percentage scale.
//
// It is driven only by the table engine's read-progress hook, installed by
// OpenProgress and removed by CloseProgress, so the operation knows nothing of it.
// Settings and the open box's state live in progress_box.cpp. Nothing here fails:
// with no table (or fewer than 2 records) OpenProgress shows nothing.
#pragma once

#include <string>

namespace qv {

// x1 == 254 keeps the position. "WITHSCALE" in the title switches the scale on.
void SetProgressBox(int x1, int y1, int x2, int y2, int flags, const std::string& title);
void SetProgressColors(int box_fg, int box_bg, int bar_fg, int bar_bg);
void OpenProgress();
void CloseProgress();
bool ProgressActive();
// The hook body: advances the bar when a new record of the remembered table is read.
void ProgressReadHook();
// The scale label for an inner width ("" below 11 or above 78).
std::string ProgressScaleLabel(int inner_width);

}  // namespace qv
