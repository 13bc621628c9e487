// The window resize mode, entered while Scroll Lock is on: the arrow keys move the
// window (no shift key), grow it (Right Shift) or shrink it (Left Shift); uncovered
// cells are repainted from the screen saved at the start of the run. Esc or Scroll
// Lock off ends it; the window is kept as the memo window for later runs.
#pragma once

namespace qv::editor {

void RunResizeMode();

}  // namespace qv::editor
