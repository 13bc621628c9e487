// The run-time console: a text window on the cell buffer with a cursor and a text
// attribute. Writes wrap at the window's right edge and scroll it at the bottom. The
// screen kit's "current text window" is this window; the error screen and start-up
// texts write through it.
//
// Coordinates are 1-based; the window is given in absolute screen cells and the cursor
// is relative to the window.
#pragma once

#include <cstdint>
#include <string>

namespace qv::con {

struct Rect {
  int x1, y1, x2, y2;  // absolute, 1-based, inclusive
};

void Window(int x1, int y1, int x2, int y2);  // ignored when out of the screen
Rect CurrentWindow();
void FullWindow();  // the whole 80 x ScreenRows screen

void GotoXY(int x, int y);  // relative to the window; ignored outside it
int WhereX();
int WhereY();

void SetTextAttr(uint8_t attr);
uint8_t TextAttr();

// Writes bytes at the cursor: 13 returns to column 1, 10 moves down (scrolling), 7
// sounds the bell, 8 moves back; every other byte is stored as a glyph.
void Write(const std::string& text);
void WriteLn(const std::string& text = "");
void ClrScr();  // clears the window in the text attribute, cursor to 1,1
void ClrEol();  // clears from the cursor to the window's right edge

// Back to the whole screen, attribute 07h, cursor 1,1 (kit reset).
void ResetConsole();

}  // namespace qv::con
