// The window stack and caller-owned screen saves.
#include "screen/window_stack.h"

#include <algorithm>
#include <new>

#include "platform/console.h"
#include "platform/kit_reset.h"
#include "screen/input_events.h"
#include "screen/screen_init.h"
#include "screen/screen_state.h"
#include "table/errors.h"

namespace qv {

namespace si = screen_internal;
using si::Kit;

namespace {

// Fills `save` with the cells of the rectangle, clipped to the buffer; false when the
// memory could not be had (the error is raised).
bool SaveCells(int x1, int y1, int x2, int y2, ScreenSave& save) {
  // This also clears `keep`, so a caller who wants to restore more than once sets it after the
  // save.
  save = ScreenSave{};
  save.x1 = std::max(x1, 1);
  save.y1 = std::max(y1, 1);
  save.x2 = std::min(x2, pc::kColumns);
  save.y2 = std::min(y2, pc::ScreenRows());
  // Size stays 0 and HasBuffer is false, yet the result is success: PushWindow still adds an entry
  // and the matching PopWindow has one to remove.
  if (save.x1 > save.x2 || save.y1 > save.y2) return true;  // nothing on the screen
  size_t cells = static_cast<size_t>(save.x2 - save.x1 + 1) * (save.y2 - save.y1 + 1);
  try {
    // Reserving everything first means the copy loop needs no allocation and cannot throw between
    // hiding and showing the pointer.
    save.buffer.reserve(cells);
  } catch (const std::bad_alloc&) {
    save.buffer.clear();
    RaiseError(217, "Insufficient Memory  [PushWindow/FillWindow]");
    return false;
  }
  HideMousePointer();
  pc::Cell* video = pc::VideoMemory();
  for (int r = save.y1; r <= save.y2; ++r) {
    const pc::Cell* row = video + (r - 1) * pc::kColumns;
    // The end is exclusive: columns 11 to 31 copy offsets 10 to 30, which is 21 cells.
    save.buffer.insert(save.buffer.end(), row + save.x1 - 1, row + save.x2);
  }
  ShowMousePointer();
  save.size = cells * 2;
  return true;
}

void PutCellsBack(const ScreenSave& save) {
  // The save was clipped when it was taken; clip again in case the screen shrank.
  HideMousePointer();
  // The index also advances for cells that PutCell drops, so the remaining cells keep their places
  // on a smaller screen.
  size_t i = 0;
  for (int r = save.y1; r <= save.y2; ++r)
    for (int c = save.x1; c <= save.x2; ++c, ++i)
      if (i < save.buffer.size()) si::PutCell(c, r, save.buffer[i]);
  ShowMousePointer();
}

}  // namespace

void PushWindow(int x1, int y1, int x2, int y2) {
  auto& w = Kit().windows;
  ScreenSave save;
  if (!SaveCells(x1, y1, x2, y2, save)) return;
  try {
    w.stack.push_back(std::move(save));
  } catch (const std::bad_alloc&) {
    RaiseError(217, "Insufficient Memory [PushWindow]");
  }
}

void PopWindow() {
  auto& w = Kit().windows;
  if (w.stack.empty()) {
    RaiseError(218, "Empty Window Stack [PopWindow]");
    return;
  }
  // Moved out first, because pop_back destroys the entry.
  ScreenSave save = std::move(w.stack.back());
  w.stack.pop_back();
  if (save.HasBuffer()) PutCellsBack(save);
}

void FillWindow(int x1, int y1, int x2, int y2, ScreenSave& save) {
  // One 255 replaces all four coordinates, not just the one that holds it.
  if (x1 == 255 || y1 == 255 || x2 == 255 || y2 == 255) {
    con::Rect r = con::CurrentWindow();
    x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2;
  }
  // After a failure the error is raised and the save has no buffer, so RestoreWindow does nothing
  // with it.
  SaveCells(x1, y1, x2, y2, save);
}

void RestoreWindow(ScreenSave& save) {
  if (!save.HasBuffer()) return;
  PutCellsBack(save);
  // Without `keep`, a second restore of the same save has no effect.
  if (!save.keep) {
    save.buffer.clear();
    save.buffer.shrink_to_fit();
    save.size = 0;
  }
}

int WindowDepth() {
  return static_cast<int>(Kit().windows.stack.size());
}

void InitWindows() {
  auto& w = Kit().windows;
  // The reset is registered once per start; ShutdownWindows clears the flag, so a later
  // InitWindows registers it again.
  if (w.initialised) return;
  w.initialised = true;
  RegisterReset("screen_windows", ShutdownWindows);
}

void ShutdownWindows() {
  // Saves still on the stack are discarded without being put back on the screen.
  Kit().windows = si::WindowState{};
}

}  // namespace qv
