/*
 * Sends text to a printer port byte by byte, checking the status returned for each byte. Print
 * asks the user, picks the whole text or the block's lines, and passes them to PrintLine, which
 * deals with a printer that stops responding. A false result from PrintLine or Margin means the
 * user aborted, and it ends the loop.
 */
#include "editor/editor_print.h"

#include <algorithm>
#include <string>

#include "editor/editor_state.h"
#include "platform/pc.h"

namespace qv::editor {

namespace {

int Port() {
  const char p = Ed().print.port;
  return p >= '1' && p <= '4' ? p - '1' : 0;
}

// Bit 0x10 must be set and 0x20 and 0x08 clear; PrinterReady does not look at 0x08.
bool Good(uint8_t status) {
  return (status & 0x10) && !(status & 0x20) && !(status & 0x08);
}

// Sends one printed line with its line end; false when the user aborts.
bool PrintLine(const std::string& text) {
  const std::string bytes = text + "\r\n";
  for (;;) {
    bool ok = true;
    for (char c : bytes) {
      if (!Good(pc::PrinterWrite(Port(), static_cast<uint8_t>(c)))) {
        ok = false;
        break;
      }
    }
    if (ok) return true;
    // Abort (or Esc) ends the printing; any other answer sends the line again.
    const char a = Dialogs().Message("Printer not ready.", "BUTTONS=Retry  Abort");
    if (a == 'A' || a == 27) return false;
  }
}

bool Margin() {
  for (int i = 0; i < Ed().print.top_margin; ++i)
    if (!PrintLine("")) return false;
  return true;
}

}  // namespace

bool PrinterReady() {
  const uint8_t st = pc::PrinterStatus(Port());
  return (st & 0x10) && !(st & 0x20);
}

void Print(bool block) {
  auto& s = Ed();
  for (;;) {
    const char a =
        Dialogs().Message(block ? "Print marked block?" : "Print document?", "BUTTONS=Yes No");
    if (a == 'N' || a == 27) return;
    if (a == 'Y') break;
  }
  if (!PrinterReady()) {
    Dialogs().Message("Printer not ready.", "\x03");
    return;
  }
  Dialogs().Message("Press ESCape to stop printing.", "\x01");
  const std::string margin(std::max<int>(0, s.print.left_margin), ' ');
  int first = 1, last = s.text.Count();
  // Without a marked block, even a block request prints the whole text.
  if (block && s.block.marked) {
    first = s.block.begin.line;
    last = s.block.end.line;
  }
  const int per_page = s.print.lines_per_page > 0 ? s.print.lines_per_page : 54;
  bool go = Margin();
  for (int n = first; go && n <= last; ++n) {
    // Escape makes the current line the last one, so it is still printed and still followed by a
    // form feed.
    if (pc::KeyWaiting() && pc::ReadKey().ch == 27) last = n;
    std::string l = s.text.Line(n);
    if (!l.empty() && l.back() == kSoftReturn) l.pop_back();
    go = PrintLine(margin + l);
    if (go && (n % per_page == 0 || n == last)) go = PrintLine("\x0C") && Margin();
  }
  Dialogs().CloseMessage();
}

void PrinterSettings() {
  Dialogs().PrinterSettingsForm(Ed().print);
}

}  // namespace qv::editor
