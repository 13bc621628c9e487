// Saved screen rectangles: the window stack for nested screens (PushWindow,
// PopWindow) and caller-owned saves (FillWindow, RestoreWindow).
//
// A window here is only the saved cells; it changes neither the text window, the
// cursor nor the colours. The stack lives in window_stack.cpp; ShutdownWindows empties
// it. Rectangles are clipped to the cell buffer, so a save never reads or writes
// beyond it. Failures: 217 when no memory, 218 "Empty Window Stack [PopWindow]".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pc.h"

namespace qv {

struct ScreenSave {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // 1-based absolute corners
  std::vector<pc::Cell> buffer;        // row by row; empty when nothing is saved
  size_t size = 0;                     // bytes: cells * 2
  bool keep = false;                   // restoring does not free the buffer
  bool HasBuffer() const { return size != 0 && !buffer.empty(); }
};

void PushWindow(int x1, int y1, int x2, int y2);
void PopWindow();
// Any coordinate 255: the current text window is saved.
void FillWindow(int x1, int y1, int x2, int y2, ScreenSave& save);
void RestoreWindow(ScreenSave& save);
int WindowDepth();

}  // namespace qv
