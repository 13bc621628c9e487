// A small program on the terminal backend for the end-to-end check: it draws a framed
// screen with every glyph row, shows each key, the shift flags and mouse reports it
// gets, and ends on Esc (status 0) or on "q" through a fatal-style end (status 3).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/exit.h"
#include "platform/pc.h"
#include "platform/terminal_backend.h"

namespace {

void Text(int col, int row, const std::string& s, uint8_t attr) {
  for (size_t i = 0; i < s.size(); ++i)
    qv::pc::CellAt(col + static_cast<int>(i), row) = {static_cast<uint8_t>(s[i]), attr};
}

void Line(int row, const std::string& s) {
  Text(0, row, s + std::string(s.size() < 80 ? 80 - s.size() : 0, ' '), 0x1F);
}

}  // namespace

int main() {
  if (!qv::InstallTerminalBackend()) {
    std::fprintf(stderr, "no terminal\n");
    return 2;
  }
  int rows = qv::pc::ScreenRows();
  for (int r = 0; r < rows; ++r) Line(r, "");
  Text(0, 0, "\xC9" + std::string(78, '\xCD') + "\xBB", 0x1E);
  Text(2, 0, " DEMO ", 0x4F);
  std::string glyphs;
  for (int c = 1; c < 32; ++c) glyphs += static_cast<char>(c);
  Text(1, 2, "ctl:" + glyphs + "\x7F", 0x1F);
  Text(1, 3, "box:\xDA\xC4\xBF\xB3\xC0\xD9 \xB0\xB1\xB2\xDB \x82\x81\xE1\x9C", 0x1F);
  Text(0, rows - 1,
       "rows=" + std::to_string(rows) + " mode=" + std::to_string(qv::pc::VideoMode()) +
           " pid=" + std::to_string(::getpid()) + " ",
       0x70);
  qv::pc::SetCursorPos(1, 5);
  char buf[120];
  for (;;) {
    while (!qv::pc::KeyWaiting()) {
      qv::pc::MouseReport m;
      if (qv::pc::PollMouse(m)) {
        std::snprintf(buf, sizeof buf, "mouse col=%d row=%d buttons=%d", m.x / 8 + 1, m.y / 8 + 1,
                      m.buttons);
        Line(7, buf);
      }
      qv::pc::Idle();
    }
    uint8_t shift = qv::pc::ShiftFlags();
    qv::pc::Key k = qv::pc::ReadKey();
    std::snprintf(buf, sizeof buf, "key ch=%02X scan=%02X shift=%02X", k.ch, k.scan,
                  shift | qv::pc::ShiftFlags());
    Line(5, buf);
    if (k.ch >= 0x20) Text(40, 5, std::string("typed:") + static_cast<char>(k.ch), 0x1F);
    if (k.ch == 0x1B) qv::ExitProgram(0);
    if (k.ch == 'q') qv::ExitProgram(3);
  }
}
