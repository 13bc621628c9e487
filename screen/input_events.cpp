// Keyboard and mouse events, mouse regions and the region stack.
#include "screen/input_events.h"

#include <new>

#include "platform/console.h"
#include "platform/exit.h"
#include "platform/kit_reset.h"
#include "platform/pc.h"
#include "screen/screen_init.h"
#include "screen/screen_output.h"
#include "screen/screen_state.h"
#include "table/errors.h"

namespace qv {

namespace si = screen_internal;
using si::Kit;

namespace {

// The pointer is on the screen while regions are active and no write has it hidden.
void UpdatePointer() {
  // Calls the driver only when the wanted state differs from pointer_shown, so it can be called
  // after each change of active or hidden.
  auto& in = Kit().input;
  if (!in.present) return;
  bool show = in.active && in.hidden <= 0;
  if (show == in.pointer_shown) return;
  in.pointer_shown = show;
  if (show)
    pc::ShowPointer();
  else
    pc::HidePointer();
}

// Swaps the two low bits and keeps the rest: 6 (right and middle) becomes 5 (left and middle).
uint8_t SwapIfLeftHanded(uint8_t driver_bits) {
  if (!Kit().input.left_handed) return driver_bits;
  uint8_t left = driver_bits & 1, right = (driver_bits >> 1) & 1;
  return static_cast<uint8_t>((driver_bits & ~3) | (left << 1) | right);
}

// Turns one driver report into an event when it matches a region.
void TakeReport(const pc::MouseReport& report) {
  auto& in = Kit().input;
  uint8_t now = SwapIfLeftHanded(report.buttons);
  uint8_t bits = 0;
  // Pressed bits follow the present state, not the change, so moving with a button held gives a
  // further press event for each report.
  if (now & 1) bits |= kLeftPressed;
  if (now & 2) bits |= kRightPressed;
  if (now & 4) bits |= kMiddlePressed;
  // A press and its release are one action: the release is an event only in the
  // region list that was active when the button went down. When the press ended
  // that screen (a right click cancelling a report), the release reaches the screen
  // behind and is dropped there instead of acting a second time.
  static constexpr uint8_t kReleaseBit[3] = {kLeftReleased, kRightReleased, kMiddleReleased};
  // 0 stands for no listener. A press taken while no regions are active is recorded as 0, so its
  // release is no event even if a list is active by then.
  const uint32_t listening = in.active ? in.list : 0;
  for (int b = 0; b < 3; ++b) {
    const uint8_t driver_bit = static_cast<uint8_t>(1u << b);
    const bool was_down = (in.prev_buttons & driver_bit) != 0, is_down = (now & driver_bit) != 0;
    if (is_down && !was_down) in.press_list[b] = listening;
    // A press in list 7 followed by a return to list 3 leaves press_list at 7, so the release sets
    // no bit.
    if (was_down && !is_down && listening != 0 && in.press_list[b] == listening)
      bits |= kReleaseBit[b];
  }
  // Stored before the return below, so that button changes are tracked while no regions are
  // active.
  in.prev_buttons = now;
  in.last_buttons = now;
  in.last_x = report.x;
  in.last_y = report.y;
  // A plain movement with no button involved is no event.
  if (!in.active || bits == 0) return;

  con::Rect w = con::CurrentWindow();
  // The driver counts 8 units to a cell from 0, while cells count from 1: x = 80 is column 11, and
  // window column 7 when the window starts at column 5.
  int col = report.x / 8 + 1, row = report.y / 8 + 1;
  int wcol = col - w.x1 + 1, wrow = row - w.y1 + 1;
  // Newest first: where regions overlap, the one added last wins if its mask fits.
  for (auto it = in.regions.rbegin(); it != in.regions.rend(); ++it) {
    si::MouseRegion& r = *it;
    if (wcol < r.x1 || wcol > r.x2 || wrow < r.y1 || wrow > r.y2) continue;
    // The mask must hold every bit of the action. Releasing right with left still held gives 16 +
    // 2 = 18, which neither mask 6 nor mask 16 accepts.
    if ((r.mask & bits) != bits) continue;
    InputEvent ev;
    ev.kind = EventKind::kMouse;
    ev.col = col;
    ev.row = row;
    ev.win_col = wcol;
    ev.win_row = wrow;
    ev.buttons = bits;
    ev.id = r.id;
    if ((bits & ~kReleaseBits) == 0) {
      uint32_t t = pc::Ticks();
      // The tick count restarts at midnight: a release 2 ticks before the end of the day and the
      // next at tick 1 are 3 ticks apart.
      uint32_t since =
          t >= r.last_release ? t - r.last_release : t + pc::kTicksPerDay - r.last_release;
      // released_before keeps a region's first release from pairing with the initial last_release.
      ev.double_click = r.released_before && since <= static_cast<uint32_t>(in.double_click_ticks);
      r.last_release = t;
      r.released_before = true;
    }
    in.events.push_back(ev);
    return;
  }
}

// Reads the driver's reports until an event is matched (or none are left).
void DrainMouse() {
  // Stopping at the first match leaves later reports with the driver, so they meet the regions in
  // force when they are read.
  auto& in = Kit().input;
  if (!in.present) return;
  pc::MouseReport r;
  while (in.events.empty() && pc::PollMouse(r)) TakeReport(r);
}

uint8_t KeyChar(uint8_t ch) {
  return ch == 0xE0 ? 0 : ch;
}

}  // namespace

// ---- settings ----

void SetUseMouse(bool on) {
  auto& in = Kit().input;
  in.use_mouse = on;
  if (!on) {
    // This must come before present is cleared: UpdatePointer does nothing without a mouse, and
    // the pointer would stay on the screen.
    DeactivateMouse();
    in.present = false;
  } else if (in.initialised) {
    in.present = pc::MousePresent();
  }
}

bool MouseInUse() {
  return Kit().input.use_mouse && Kit().input.present;
}
void SetLeftHanded(bool on) {
  Kit().input.left_handed = on;
}
void SetMovePointer(bool on) {
  Kit().input.move_pointer = on;
}
void SetDoubleClickTicks(int ticks) {
  Kit().input.double_click_ticks = ticks < 0 ? 0 : ticks;
}

// ---- regions ----

void PushMouse() {
  auto& in = Kit().input;
  si::SavedMouse saved{in.regions, in.active, 0, 0, in.list};
  if (in.present) pc::GetMousePos(saved.pointer_x, saved.pointer_y);
  try {
    in.stack.push_back(std::move(saved));
  } catch (const std::bad_alloc&) {
    // The return leaves the current regions active and their list number unchanged.
    RaiseError(217, "Insufficient memory[PushMouse]");
    return;
  }
  if (in.active) {
    // Deactivating frees the list; the copy on the stack keeps it.
    in.active = false;
    UpdatePointer();
  }
  in.regions.clear();
  // PopMouse never lowers lists_made, so a new list cannot share a number with an earlier one and
  // TakeReport can tell their releases apart.
  in.list = ++in.lists_made;
}

void PopMouse() {
  auto& in = Kit().input;
  if (in.stack.empty()) {
    RaiseError(218, "Empty mouse stack [PopMouse]");
    return;
  }
  DeactivateMouse();
  si::SavedMouse saved = std::move(in.stack.back());
  in.stack.pop_back();
  in.regions = std::move(saved.regions);
  // With its old number back, the outer list still accepts the release of a button that was
  // pressed in it before the push.
  in.list = saved.list;
  in.events.clear();
  // The mouse may have been switched off since the push; the regions then come back but stay
  // inactive.
  if (saved.active && MouseInUse()) {
    in.active = true;
    UpdatePointer();
  }
  if (in.move_pointer && in.present) pc::SetMousePos(saved.pointer_x, saved.pointer_y);
}

int MouseStackDepth() {
  return static_cast<int>(Kit().input.stack.size());
}

void AddMouseRegion(uint8_t mask, int id, int x1, int y1, int x2, int y2) {
  if (!MouseInUse()) return;
  ZeroBasedToScreen(x1, y1);
  ZeroBasedToScreen(x2, y2);
  // When memory runs out only this region is lost, and no error is raised.
  try {
    Kit().input.regions.push_back({x1, y1, x2, y2, id, mask});
  } catch (const std::bad_alloc&) {
  }
}

void ActivateMouse() {
  auto& in = Kit().input;
  if (!MouseInUse() || in.active) return;
  in.active = true;
  in.events.clear();
  UpdatePointer();
  if (in.move_pointer && !in.regions.empty()) {
    pc::GetMousePos(in.saved_pointer_x, in.saved_pointer_y);
    const si::MouseRegion& oldest = in.regions.front();
    SetMousePointer((oldest.x1 + oldest.x2) / 2, (oldest.y1 + oldest.y2) / 2);
  }
}

void DeactivateMouse() {
  auto& in = Kit().input;
  if (!in.active) return;
  // Cleared first, because UpdatePointer works out from it whether to hide the pointer. The
  // regions go too, so a later activation needs them added again.
  in.active = false;
  UpdatePointer();
  in.regions.clear();
  in.events.clear();
  if (in.move_pointer && in.present) pc::SetMousePos(in.saved_pointer_x, in.saved_pointer_y);
}

bool MouseActive() {
  return Kit().input.active;
}

// ---- pointer ----

void HideMousePointer() {
  ++Kit().input.hidden;
  UpdatePointer();
}

void ShowMousePointer() {
  auto& in = Kit().input;
  // Stops at 0, so a show without a hide cannot cancel a later hide.
  if (in.hidden > 0) --in.hidden;
  UpdatePointer();
}

bool MousePointerShown() {
  return Kit().input.pointer_shown;
}

void GetMousePointer(int& col, int& row) {
  int x = 0, y = 0;
  if (Kit().input.present) pc::GetMousePos(x, y);
  col = x / 8 + 1;
  row = y / 8 + 1;
}

void SetMousePointer(int col, int row) {
  if (Kit().input.present) pc::SetMousePos((col - 1) * 8, (row - 1) * 8);
}

uint8_t MouseButtonState() {
  // These bits have the left-handed swap applied and change only when DrainMouse reads a report.
  return Kit().input.last_buttons;
}

// ---- events ----

bool EventReady() {
  DrainMouse();
  return !Kit().input.events.empty() || pc::KeyWaiting();
}

bool PollEvent(InputEvent& event) {
  auto& in = Kit().input;
  if (!EventReady()) return false;
  // A matched mouse event goes ahead of a waiting key, which stays unread until a later poll.
  if (!in.events.empty()) {
    event = in.events.front();
    in.events.pop_front();
    return true;
  }
  pc::Key k = pc::ReadKey();
  event = InputEvent{};
  event.kind = EventKind::kKey;
  event.shift = pc::ShiftFlags();
  event.ch = KeyChar(k.ch);
  event.scan = k.scan;
  return true;
}

void ReadEvent(InputEvent& event) {
  while (!PollEvent(event)) IdleWait();
}

bool KeyReady() {
  auto& in = Kit().input;
  // The scan code NextKey still owes counts as a key, even with none waiting in the keyboard.
  if (in.second_half) return true;
  if (!in.active) DrainMouse();  // reports with no region to go to are dropped
  if (!pc::KeyWaiting()) return false;
  pc::Key k = pc::PeekKey();
  in.peek_ch = KeyChar(k.ch);
  in.peek_scan = k.scan;
  return true;
}

uint8_t NextKey() {
  auto& in = Kit().input;
  while (!KeyReady()) IdleWait();
  if (in.second_half) {
    in.second_half = false;
    in.last_ch = in.last_scan;
    return in.last_scan;
  }
  pc::Key k = pc::ReadKey();
  in.last_ch = KeyChar(k.ch);
  in.last_scan = k.scan;
  // A key with character 0 and scan code 72 returns 0 now and 72 on the next call.
  if (in.last_ch == 0) in.second_half = true;
  return in.last_ch;
}

uint8_t LastKeyChar() {
  return Kit().input.last_ch;
}
uint8_t LastKeyScan() {
  return Kit().input.last_scan;
}

void FlushKeys() {
  while (pc::KeyWaiting()) pc::ReadKey();
  Kit().input.second_half = false;
}

void IdleWait() {
  pc::Idle();
}

// ---- lifecycle ----

void InitInputEvents() {
  auto& in = Kit().input;
  if (in.initialised) return;
  in.initialised = true;
  if (in.use_mouse && pc::MousePresent()) {
    in.present = true;
    in.buttons = pc::MouseButtons();
  }
  // Takes the pointer off the screen when the program ends with regions still active.
  in.exit_token = AddExitProc([] { DeactivateMouse(); });
  RegisterReset("screen_input", ShutdownInputEvents);
}

void ShutdownInputEvents() {
  auto& in = Kit().input;
  if (in.active && in.present && in.pointer_shown) pc::HidePointer();
  // The token is used before the state is reset, which would lose it.
  if (in.exit_token >= 0) RemoveExitProc(in.exit_token);
  in = si::InputState{};
}

}  // namespace qv
