// The run-time console (see console.h). The cursor is the PC cursor itself, so
// screen code that moves it directly and console writes agree on where text goes.
#include "platform/console.h"

#include <algorithm>

#include "platform/pc.h"

namespace qv::con {
namespace {

struct ConsoleState {
  Rect win{1, 1, pc::kColumns, 25};
  bool full = true;  // the window follows the screen's rows
  uint8_t attr = 0x07;
};

ConsoleState& St() {
  static ConsoleState s;
  return s;
}

// The window as it applies now (a full window follows the number of rows, and a
// window left below a shrunken screen is cut to it).
Rect Win() {
  Rect r = St().win;
  int rows = pc::ScreenRows();
  if (St().full) r.y2 = rows;
  r.y2 = std::min(r.y2, rows);
  r.y1 = std::min(r.y1, r.y2);
  return r;
}

void ScrollUp(const Rect& r) {
  for (int y = r.y1; y < r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x) pc::CellAt(x - 1, y - 1) = pc::CellAt(x - 1, y);
  for (int x = r.x1; x <= r.x2; ++x) pc::CellAt(x - 1, r.y2 - 1) = pc::Cell{' ', St().attr};
}

void Fill(int x1, int x2, int y) {
  for (int x = x1; x <= x2; ++x) pc::CellAt(x - 1, y - 1) = pc::Cell{' ', St().attr};
}

}  // namespace

void Window(int x1, int y1, int x2, int y2) {
  int rows = pc::ScreenRows();
  if (x1 < 1 || y1 < 1 || x2 > pc::kColumns || y2 > rows || x1 > x2 || y1 > y2) return;
  St().win = Rect{x1, y1, x2, y2};
  St().full = x1 == 1 && y1 == 1 && x2 == pc::kColumns && y2 == rows;
  pc::SetCursorPos(x1 - 1, y1 - 1);
}

Rect CurrentWindow() {
  return Win();
}

void FullWindow() {
  Window(1, 1, pc::kColumns, pc::ScreenRows());
}

void GotoXY(int x, int y) {
  Rect r = Win();
  if (x < 1 || y < 1 || x > r.x2 - r.x1 + 1 || y > r.y2 - r.y1 + 1) return;
  pc::SetCursorPos(r.x1 + x - 2, r.y1 + y - 2);
}

int WhereX() {
  int c, r;
  pc::GetCursorPos(c, r);
  return c + 1 - Win().x1 + 1;
}

int WhereY() {
  int c, r;
  pc::GetCursorPos(c, r);
  return r + 1 - Win().y1 + 1;
}

void SetTextAttr(uint8_t attr) {
  St().attr = attr;
}
uint8_t TextAttr() {
  return St().attr;
}

void Write(const std::string& text) {
  Rect r = Win();
  int c0, r0;
  pc::GetCursorPos(c0, r0);
  // Absolute 1-based position, kept inside the window.
  int x = std::clamp(c0 + 1, r.x1, r.x2);
  int y = std::clamp(r0 + 1, r.y1, r.y2);
  auto line_feed = [&] {
    if (y < r.y2)
      ++y;
    else
      ScrollUp(r);
  };
  for (unsigned char ch : text) {
    switch (ch) {
      case 13:
        x = r.x1;
        break;
      case 10:
        line_feed();
        break;
      case 7:
        pc::Sound(800, 100);
        break;
      case 8:
        if (x > r.x1) --x;
        break;
      default:
        pc::CellAt(x - 1, y - 1) = pc::Cell{ch, St().attr};
        if (++x > r.x2) {
          x = r.x1;
          line_feed();
        }
    }
  }
  pc::SetCursorPos(x - 1, y - 1);
}

void WriteLn(const std::string& text) {
  Write(text + "\r\n");
}

void ClrScr() {
  Rect r = Win();
  for (int y = r.y1; y <= r.y2; ++y) Fill(r.x1, r.x2, y);
  pc::SetCursorPos(r.x1 - 1, r.y1 - 1);
}

void ClrEol() {
  Rect r = Win();
  int c0, r0;
  pc::GetCursorPos(c0, r0);
  if (r0 + 1 < r.y1 || r0 + 1 > r.y2) return;
  Fill(std::max(c0 + 1, r.x1), r.x2, r0 + 1);
}

void ResetConsole() {
  St() = ConsoleState{};
  pc::SetCursorPos(0, 0);
}

}  // namespace qv::con
