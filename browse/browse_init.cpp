/*
 * Starts and ends a browse and keeps the settings that outlast one. Window and colours sit in a
 * single static State, while the view of one BROWSE call is a local Running that the State points
 * to until the call returns. BROWSE builds the view first, then changes delimiters, escape switch,
 * colours and cursor through RunSettings, whose destructor puts them back whichever way the loop
 * ends.
 */
#include "browse/browse_init.h"

#include <algorithm>
#include <new>
#include <utility>

#include "browse/browse_keys.h"
#include "browse/browse_layout.h"
#include "browse/browse_menu.h"
#include "browse/browse_state.h"
#include "browse/browse_view.h"
#include "forms/forms.h"
#include "platform/kit_reset.h"
#include "platform/pc.h"
#include "screen/input_events.h"
#include "screen/screen_output.h"
#include "table/errors.h"
#include "table/escape.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv {

namespace bi = browse_internal;

namespace browse_internal {
State& BrowseState() {
  static State s;
  return s;
}
}  // namespace browse_internal

namespace {

// Everything BROWSE changes while it runs, saved at its start and put back at its end.
class RunSettings {
 public:
  explicit RunSettings(bi::Running& run)
      : left_(LeftDelimiter()),
        right_(RightDelimiter()),
        escape_(EscapeEnabled()),
        zero_based_(ZeroBased()),
        shape_(SaveCursorShape()) {
    pc::GetCursorPos(col_, row_);
    bi::BrowseState().run = &run;
    PushColors();
    PushMouse();
    SetDelimiters("", "");
    DisableEscape();
    // The browse draws at screen coordinates counted from 1.
    SetZeroBased(false);
    HideCursor();
  }
  ~RunSettings() {
    PopMouse();
    PopColors();
    SetDelimiters(left_, right_);
    SetEscape(escape_);
    SetZeroBased(zero_based_);
    RestoreCursorShape(shape_);
    pc::SetCursorPos(col_, row_);
    bi::BrowseState().run = nullptr;
  }
  RunSettings(const RunSettings&) = delete;
  RunSettings& operator=(const RunSettings&) = delete;

 private:
  std::string left_, right_;
  bool escape_, zero_based_;
  CursorShape shape_;
  int col_ = 0, row_ = 0;
};

// Runs at each BROWSE, so the defaults follow the display in use until SetBrowseColors sets
// colors_set.
void DefaultColors(bi::State& s) {
  if (s.colors_set) return;
  const bool color = IsColorDisplay();
  s.deleted_attr = color ? MakeAttr(0, 4) : MakeAttr(8, 0);
  s.deleted_current_attr = color ? MakeAttr(14, 4) : MakeAttr(7, 0);
  s.status_attr = MakeAttr(0, 7);
}

}  // namespace

void InitBrowse() {
  bi::State& s = bi::BrowseState();
  if (s.initialised) return;
  s.initialised = true;
  RegisterReset("browse", ShutdownBrowse);
}

void ShutdownBrowse() {
  // Wiping the State also clears initialised, so a later InitBrowse registers the reset again.
  bi::BrowseState() = bi::State{};
}

void SetBrowseWindow(int a1, int a2, int a3, int a4, int box_style, const std::string& title) {
  if (a4 < a2 + 4 || a1 == a3) return;
  int left = a1, top = a2, right = a3, bottom = a4;
  // With zero-based coordinates the arguments come row first: 0, 0, 24, 79 becomes top 1, left 1,
  // bottom 25, right 80.
  if (ZeroBased()) {
    top = a1 + 1;
    left = a2 + 1;
    bottom = a3 + 1;
    right = a4 + 1;
  }
  bottom = std::min(bottom, pc::ScreenRows());
  right = std::min(right, pc::kColumns);
  left = std::max(left, 1);
  top = std::max(top, 1);
  // The changes go into a copy, so a window too small for a data row leaves the settings in force
  // untouched.
  bi::State next = bi::BrowseState();
  next.left = left;
  next.top = top;
  next.right = right;
  next.bottom = bottom;
  next.box = box_style;
  next.title = title.substr(0, 80);
  if (!bi::HoldsADataRow(next)) return;
  bi::BrowseState() = std::move(next);
}

void SetBrowseColors(int deleted_fg, int deleted_bg, int deleted_current_fg, int deleted_current_bg,
                     int status_fg, int status_bg) {
  auto colour = [](int c) { return std::clamp(c, 0, 15); };
  bi::State& s = bi::BrowseState();
  s.colors_set = true;
  s.deleted_attr = MakeAttr(colour(deleted_fg), colour(deleted_bg));
  s.deleted_current_attr = MakeAttr(colour(deleted_current_fg), colour(deleted_current_bg));
  s.status_attr = MakeAttr(colour(status_fg), colour(status_bg));
}

void BROWSE(const std::string& command) {
  if (CurrentArea() == nullptr || RecCount() == 0 || dEOF()) return;
  bi::State& s = bi::BrowseState();
  DefaultColors(s);
  bi::Running run;
  run.command_text = command;
  // Home returns to this record when a filter is set.
  run.start_record = RecNo();
  run.mouse = MouseInUse();
  // The view is built before any setting changes, so a failure returns here with nothing to put
  // back.
  if (!bi::BuildFromCommand(run)) return;
  // Declared after run and outside the try: the settings are put back after either handler has
  // run, and the State's pointer is cleared before run is destroyed.
  RunSettings settings(run);
  try {
    bi::LoadRows(run, RecNo(), 0);
    bi::DrawAll(run);
    bi::AddRegions(run);
    ActivateMouse();
    bi::RunLoop(run);
  } catch (const bi::BrowseEnded&) {
    // A Pack emptied the table, or the command could not be rebuilt.
  } catch (const std::bad_alloc&) {
    RaiseError(217, " [Browse]");
  }
}

}  // namespace qv
