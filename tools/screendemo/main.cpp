// quilvara-screendemo: draws the screen kit's pieces on the terminal and answers input,
// for trying the kit by hand and for the terminal check (tests/screen/term).
//
// Phases: every code page 437 glyph in a grid, colour samples and a menu; then a
// message box with buttons; then an event echo (keys with their shift flags, mouse
// clicks with their region) until q is typed. Each result is written on the bottom rows.
#include <cstdio>
#include <string>

#include "platform/exit.h"
#include "platform/terminal_backend.h"
#include "screen/input_events.h"
#include "screen/menu.h"
#include "screen/message_box.h"
#include "screen/screen_init.h"
#include "screen/screen_output.h"
#include "table/table_init.h"

namespace {

using namespace qv;

void DrawGlyphs() {
  // 256 glyphs, 32 to a row, from column 41 on rows 2-9.
  for (int b = 0; b < 256; ++b)
    WriteAt(41 + b % 32, 2 + b / 32, std::string(1, static_cast<char>(b)));
}

void DrawColours() {
  const uint8_t attrs[] = {0x07, 0x1F, 0x4E, 0x70, 0x2A, 0x8C, 0x3B, 0x5D, 0x60, 0xF1};
  for (int i = 0; i < 10; ++i) {
    WriteAt(41 + i, 12, std::string(1, static_cast<char>('0' + i)));
    ColorAt(41 + i, 12, 1, (attrs[i] & 0x0F) + (attrs[i] & 0x80 ? 16 : 0), (attrs[i] >> 4) & 7);
  }
}

void DrawMenu() {
  const char* items[] = {"Titles", "Categories", "Publishers", "Data_Files", "Reports", "Quit"};
  DrawBox(3, 3, 20, 10, kFrameDouble | kBoxShadow, " Main ");
  for (int i = 0; i < 6; ++i) {
    WriteAt(5, 4 + i, items[i]);
    ColorAt(5, 4 + i, 1, 14, 1);
  }
}

std::string Hex(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}

}  // namespace

int main() {
  if (!InstallTerminalBackend()) {
    std::fprintf(stderr, "quilvara-screendemo: needs a terminal\n");
    return 1;
  }
  InitTableKit();
  InitScreen();
  SetColors(15, 1, 0, 7);
  ClearScreen();
  HideCursor();
  WriteAt(1, 1, "Screen kit demo");
  DrawGlyphs();
  DrawColours();
  DrawMenu();

  MenuChoice(5, 4, 18, 9, 0, 7);
  WriteAt(1, 20,
          "MENU " + std::string(1, static_cast<char>(MenuKey())) + " " +
              std::to_string(MenuItem()) + " " + MenuText());

  SetMessageColors(7, 5, 15, 5);
  SetMessageBox(255, 129, "");
  uint8_t answer = MessageBox("Are You Sure?", "BUTTONS=Yes No");
  WriteAt(1, 21, "BOX " + (answer == 27 ? std::string("ESC") : std::string(1, answer)));

  PushMouse();
  AddMouseRegion(kMaskItem, 7, 1, 1, 80, 25);
  ActivateMouse();
  WriteAt(1, 22, "EVENTS");
  for (;;) {
    InputEvent ev;
    ReadEvent(ev);
    ClearToEnd(1, 23);
    if (ev.kind == EventKind::kKey) {
      if (ev.ch == 'q') break;
      WriteAt(1, 23,
              "KEY ch=" + Hex(ev.ch) + " scan=" + Hex(ev.scan) + " shift=" + Hex(ev.shift & 0x0F));
    } else {
      WriteAt(1, 23,
              "MOUSE id=" + std::to_string(ev.id) + " col=" + std::to_string(ev.col) +
                  " row=" + std::to_string(ev.row) + " bits=" + std::to_string(ev.buttons));
    }
  }
  PopMouse();
  ExitProgram(0);
}
