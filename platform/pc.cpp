// The PC services: video memory, cursor and pointer state live here; everything
// else is handed to the backend in force.
#include "platform/pc.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "platform/backend.h"
#include "platform/headless.h"

namespace qv {
namespace {

struct PcState {
  // Video memory is allocated for the largest screen once, so a pointer taken from
  // VideoMemory() stays valid when the terminal changes its number of rows.
  std::array<pc::Cell, pc::kColumns * pc::kMaxRows> cells{};
  std::array<pc::Cell, pc::kColumns * pc::kMaxRows> shown{};
  pc::Cell scratch{' ', 0x07};
  int cur_col = 0, cur_row = 0;
  uint8_t shape_start = 6, shape_end = 7;
  int shown_rows = 0;  // 0: nothing presented yet
  int shown_col = -1, shown_row = -1;
  bool shown_visible = false, shown_insert = false;
  int pointer_hidden = 1;                             // the driver starts with the pointer hidden
  std::chrono::steady_clock::time_point refreshed{};  // the last full comparison
  int mouse_x = 0, mouse_y = 0;
  Backend* backend = nullptr;
};

PcState& St() {
  static PcState s;
  return s;
}

}  // namespace

void SetBackend(Backend* b) {
  St().backend = b;
}

Backend& CurrentBackend() {
  auto& s = St();
  if (!s.backend) headless::Install();
  return *s.backend;
}

namespace pc {

void ResetScreenState() {
  auto& s = St();
  s.cells.fill(Cell{' ', 0x07});
  s.shown.fill(Cell{' ', 0x07});
  s.scratch = Cell{' ', 0x07};
  s.cur_col = s.cur_row = 0;
  bool mono = s.backend && s.backend->VideoMode() == 7;
  s.shape_start = mono ? 12 : 6;
  s.shape_end = mono ? 13 : 7;
  s.shown_rows = 0;
  s.pointer_hidden = 1;
  s.mouse_x = s.mouse_y = 0;
}

int ScreenRows() {
  return std::clamp(CurrentBackend().Rows(), 25, kMaxRows);
}

Cell* VideoMemory() {
  return St().cells.data();
}

Cell& CellAt(int col0, int row0) {
  auto& s = St();
  if (col0 < 0 || col0 >= kColumns || row0 < 0 || row0 >= ScreenRows()) {
    s.scratch = Cell{' ', 0x07};
    return s.scratch;
  }
  return s.cells[static_cast<size_t>(row0) * kColumns + col0];
}

int VideoMode() {
  return CurrentBackend().VideoMode() == 7 ? 7 : 3;
}
uint16_t AdapterCode() {
  return VideoMode() == 7 ? 0x0501 : 0x0500;
}

void SetCursorPos(int col0, int row0) {
  St().cur_col = std::clamp(col0, 0, kColumns - 1);
  St().cur_row = std::clamp(row0, 0, kMaxRows - 1);
}

void GetCursorPos(int& col0, int& row0) {
  col0 = St().cur_col;
  row0 = St().cur_row;
}

void SetCursorShape(uint8_t start, uint8_t end) {
  St().shape_start = start;
  St().shape_end = end;
}

void GetCursorShape(uint8_t& start, uint8_t& end) {
  start = St().shape_start;
  end = St().shape_end;
}

void Refresh() {
  auto& s = St();
  s.refreshed = std::chrono::steady_clock::now();
  Backend& b = CurrentBackend();
  int rows = ScreenRows();
  bool visible = (s.shape_start & 0x20) == 0 && s.cur_row < rows;
  // The insert shape is the taller block (4-7 or 7-13 against 6-7 or 12-13).
  bool insert = (s.shape_end & 0x1F) - (s.shape_start & 0x1F) >= 2;
  size_t n = static_cast<size_t>(rows) * kColumns;
  if (rows == s.shown_rows && s.cur_col == s.shown_col && s.cur_row == s.shown_row &&
      visible == s.shown_visible && insert == s.shown_insert &&
      std::equal(s.cells.begin(), s.cells.begin() + n, s.shown.begin()))
    return;  // nothing changed since the last time
  std::copy(s.cells.begin(), s.cells.begin() + n, s.shown.begin());
  s.shown_rows = rows;
  s.shown_col = s.cur_col;
  s.shown_row = s.cur_row;
  s.shown_visible = visible;
  s.shown_insert = insert;
  b.Present(s.cells.data(), rows, s.cur_col, s.cur_row, visible, insert);
}

// Checks that do not wait may come once per record of a long operation: they compare
// the screen at most every few milliseconds. Every real wait refreshes in full.
static void RefreshSoon() {
  constexpr auto kEvery = std::chrono::milliseconds(5);
  if (std::chrono::steady_clock::now() - St().refreshed >= kEvery) Refresh();
}

bool KeyWaiting() {
  RefreshSoon();
  return CurrentBackend().KeyWaiting();
}

bool KeysPending() {
  return CurrentBackend().KeysPending();
}

Key PeekKey() {
  return CurrentBackend().PeekKey();
}

Key ReadKey() {
  if (!CurrentBackend().KeysPending()) Refresh();
  return CurrentBackend().ReadKey();
}

void Idle() {
  Refresh();
  CurrentBackend().Idle();
}

uint8_t ShiftFlags() {
  return CurrentBackend().ShiftFlags();
}
void SetShiftFlags(uint8_t flags) {
  CurrentBackend().SetShiftFlags(flags);
}
bool EnhancedKeyboard() {
  return true;
}

uint32_t Ticks() {
  return CurrentBackend().Ticks();
}

void Delay(int ms) {
  Refresh();
  if (ms > 0) CurrentBackend().Delay(ms);
}

void Sound(int hz, int ms) {
  Refresh();
  CurrentBackend().Sound(hz, ms);
}

DateTime Now() {
  return CurrentBackend().Now();
}

uint8_t PrinterStatus(int port) {
  if (port < 0 || port > 3) return 0x08;
  return CurrentBackend().PrinterStatus(port);
}

uint8_t PrinterWrite(int port, uint8_t ch) {
  if (port < 0 || port > 3) return 0x08;
  return CurrentBackend().PrinterWrite(port, ch);
}

bool MousePresent() {
  return CurrentBackend().MousePresent();
}
int MouseButtons() {
  return MousePresent() ? 3 : 0;
}

// The pointer is drawn by the terminal itself; the counter only mirrors the driver's
// nesting so that callers pairing hides and shows see consistent behaviour.
void ShowPointer() {
  if (St().pointer_hidden > 0) --St().pointer_hidden;
}
void HidePointer() {
  ++St().pointer_hidden;
}

bool PollMouse(MouseReport& report) {
  if (!MousePresent()) return false;
  RefreshSoon();
  if (!CurrentBackend().PollMouse(report)) return false;
  St().mouse_x = report.x;
  St().mouse_y = report.y;
  return true;
}

void GetMousePos(int& x, int& y) {
  x = St().mouse_x;
  y = St().mouse_y;
}

void SetMousePos(int x, int y) {
  St().mouse_x = std::clamp(x, 0, (kColumns - 1) * 8);
  St().mouse_y = std::clamp(y, 0, (ScreenRows() - 1) * 8);
}

}  // namespace pc
}  // namespace qv
