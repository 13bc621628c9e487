// The PC services the screen kit, the editor, the clock and the printer output use:
// video memory (a cell buffer of 80 columns by ScreenRows rows), the cursor, the
// keyboard with its shift and lock flags, the timer tick count, the speaker, the
// printer ports LPT1-LPT4 and the mouse driver.
//
// The calls are answered by the backend in force (backend.h): the terminal backend
// renders the cell buffer to an xterm-compatible terminal and decodes its input, the
// headless backend (headless.h) serves tests. Nothing here reports errors: these are
// hardware-like services whose answers are values.
#pragma once

#include <cstdint>

namespace qv::pc {

constexpr int kColumns = 80;
constexpr int kMaxRows = 60;

// One screen cell: code page 437 character and PC attribute (foreground bits 0-3,
// background bits 4-6, blink bit 7).
struct Cell {
  uint8_t ch;
  uint8_t attr;
  bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 2);

// ---- video ----
int ScreenRows();  // 25 or more
// Video memory: ScreenRows() * 80 cells, row-major, row 0 at the top.
Cell* VideoMemory();
// Cell at 0-based column and row; writes outside the buffer go to a scratch cell.
Cell& CellAt(int col0, int row0);
int VideoMode();         // 3 colour text, 7 monochrome
uint16_t AdapterCode();  // 0500h colour VGA, 0501h monochrome VGA
// Cursor position, 0-based.
void SetCursorPos(int col0, int row0);
void GetCursorPos(int& col0, int& row0);
// Cursor shape as start and end scan lines; start with bit 5 set (20h) hides it.
void SetCursorShape(uint8_t start, uint8_t end);
void GetCursorShape(uint8_t& start, uint8_t& end);
// Brings the real screen up to date with video memory (batched; called before
// waiting for input or sleeping, and cheap when nothing changed).
void Refresh();
// Back to a fresh screen: blanks in attribute 07h, cursor 0,0 in the normal shape,
// pointer hidden, nothing presented yet. Called when a backend is installed.
void ResetScreenState();

// ---- keyboard ----
struct Key {
  uint8_t ch;    // character, 0 for an extended key
  uint8_t scan;  // scan code
};
// Whether a key is waiting; never waits. The screen is brought up to date first when
// it was last compared more than 5 ms ago (so that an operation may check for a key
// on every record cheaply; every real wait brings it up to date in full).
bool KeyWaiting();
// Whether more keys are already waiting (typed ahead, or the rest of a paste), judged
// from what the backend has already taken in: it never waits, never reads the terminal
// and never brings the screen up to date. Loops that redraw after each key ask it to
// skip the drawing while keys are waiting and draw once when the input is drained.
bool KeysPending();
// The waiting key without removing it ({0,0} when none).
Key PeekKey();
// Waits for a key and removes it. The screen is brought up to date first, unless more
// keys are already waiting: then the screen is shown once they have been taken.
Key ReadKey();
// Loops that poll KeyWaiting/PollMouse call this between polls: it brings the screen
// up to date and waits a little for input (the headless backend advances its clock
// by a tick and counts the poll towards its idle limit instead).
void Idle();
// BIOS shift flags (0040:0017): bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt,
// 4 Scroll Lock, 5 NumLock, 6 CapsLock, 7 Insert.
uint8_t ShiftFlags();
void SetShiftFlags(uint8_t flags);
bool EnhancedKeyboard();

// ---- timer and speaker ----
// Ticks since midnight, about 18.2 a second, back to 0 at midnight (1573040 a day).
uint32_t Ticks();
constexpr uint32_t kTicksPerDay = 1573040;
void Delay(int ms);
void Sound(int hz, int ms);  // the terminal bell on the terminal backend

struct DateTime {
  int year, month, day, hour, minute, second, hundredths;
};
DateTime Now();

// ---- printer ports (port 0-3 = LPT1-LPT4) ----
// Status bits: 08h I/O error, 10h selected, 20h out of paper.
uint8_t PrinterStatus(int port);
// Sends one character; returns the status after the attempt.
uint8_t PrinterWrite(int port, uint8_t ch);

// ---- mouse ----
bool MousePresent();
int MouseButtons();
void ShowPointer();
void HidePointer();
// Driver report: button state (bit 0 left, 1 right, 2 middle) and position in
// driver units (cell column * 8, row * 8, 0-based).
struct MouseReport {
  uint8_t buttons;
  int x, y;
};
// The next report the driver's event handler stored, if any.
bool PollMouse(MouseReport& report);
void GetMousePos(int& x, int& y);
void SetMousePos(int x, int y);

}  // namespace qv::pc
