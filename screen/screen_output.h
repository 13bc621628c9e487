// Screen output, the kit colours, framed boxes, the cursor, the error beep and the
// display detection.
//
// Everything writes straight into the platform's cell buffer (platform/pc.h) and never
// outside it: coordinates are the caller's duty, but a cell beyond the buffer's edge
// is simply not written. Coordinates are columns and rows counted from 1, relative to
// the run-time's current text window (platform/console.h), except in the zero-based
// mode (see SetZeroBased). The state (colours, colour stack, options, cursor shapes,
// beep) lives in one struct in screen_output.cpp; ShutdownScreenOutput puts it back to
// its defaults. Failures (an empty colour stack, no memory) are raised through the
// shared error state (table/errors.h).
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// ---- attributes ----
// Foreground 0-15 (above 15 sets the blink bit), background taken modulo 8.
uint8_t MakeAttr(int foreground, int background);

// ---- output ----
// Writes the text in the normal colour, a row of 0 taken as 1; the cursor ends just
// after the text.
void WriteAt(int col, int row, const std::string& text);
// Gives `width` cells the attribute (foreground, background); characters stay.
void ColorAt(int col, int row, int width, int foreground, int background);
// Blanks in the normal colour from the column to the window's right edge; the cursor
// goes to the position.
void ClearToEnd(int col, int row);
// Clears the current window in the current text attribute.
void ClearScreen();
// Writes the prompt (when not empty) at the cursor, then waits for a key or a mouse
// click anywhere; the key is consumed.
void WaitKey(const std::string& prompt);

// ---- colours ----
void SetColors(int foreground, int background, int enh_foreground, int enh_background);
void SetSelectedColor(int foreground, int background);
// Saves normal, enhanced, selected colour and the current text attribute.
void PushColors();
// Restores the top saved set; 228 "Empty Colors Stack [PopColors]" when empty.
void PopColors();
uint8_t NormalColor();
uint8_t EnhancedColor();
uint8_t SelectedColor();  // 0 means "not set"
uint8_t ShadowColor();
// Direct setters used by the kit's own dialogs (they make no text-attribute change).
void SetNormalAttr(uint8_t attr);
void SetEnhancedAttr(uint8_t attr);
void SetSelectedAttr(uint8_t attr);
int ColorStackDepth();

// ---- boxes ----
// Box flags: bits 0-3 frame style, then the looks.
constexpr uint8_t kFrameNone = 0;
constexpr uint8_t kFrameSingle = 1;
constexpr uint8_t kFrameDouble = 2;
constexpr uint8_t kFrameSolid = 3;
constexpr uint8_t kFrameDoubleSides = 4;  // double sides, single top and bottom
constexpr uint8_t kFrameDoubleTop = 5;    // single sides, double top and bottom
constexpr uint8_t kBoxSunken = 0x10;
constexpr uint8_t kBoxRaised = 0x20;  // wins over sunken
constexpr uint8_t kBoxExplode = 0x40;
constexpr uint8_t kBoxShadow = 0x80;

// The seven characters of a frame style (style outside 0-5 counts as 1; style 0 has
// all zeros).
struct FrameChars {
  uint8_t top_left, bottom, top, top_right, side, bottom_left, bottom_right;
};
FrameChars FrameStyle(int flags);

// Draws a box whose frame runs along columns x1, x2 and rows y1, y2 (see docs/screen.md
// for clearing, 3-D colours, shadow, title and explode). The cursor position is kept.
void DrawBox(int x1, int y1, int x2, int y2, int flags, const std::string& title);

// ---- kit options ----
void SetClearInside(bool on);  // default on
bool ClearInside();
// 2: boxes with the explode bit explode (default); 0: every box; other: none.
void SetExplodeMode(int mode);
int ExplodeMode();
void SetExplodeDelay(int ms);  // default 20
int ExplodeDelay();
// Zero-based mode: the first two coordinates of WriteAt, ColorAt, ClearToEnd and
// DrawBox (and of mouse regions) are row and column counted from 0.
void SetZeroBased(bool on);
bool ZeroBased();
// The conversion of the zero-based mode: (row0, col0) -> 1-based (col, row), clamped
// to 80 columns and ScreenRows rows. Does nothing when the mode is off.
void ZeroBasedToScreen(int& first, int& second);

// ---- cursor ----
void HideCursor();
// Insert shape when the data-entry insert mode is on (SetInsertCursor), else normal.
void ShowCursor();
bool CursorVisible();
// The data-entry unit tells the kit its insert mode so ShowCursor picks the shape.
void SetInsertCursor(bool insert);
struct CursorShape {
  uint8_t start = 6, end = 7;
  bool visible = true;
};
CursorShape SaveCursorShape();
void RestoreCursorShape(const CursorShape& shape);

// ---- sound ----
void SetBeep(int frequency, int tones, int ms);  // defaults 550 Hz, 0 tones, 100 ms
void Beep();

// ---- display ----
// High byte adapter class (1 MDA ... 6 MCGA), low byte 1 for monochrome.
uint16_t VideoAdapter();
bool IsColorDisplay();
int ScreenRows();

}  // namespace qv
