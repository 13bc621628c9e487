// The fatal error screen: shows the pending error and ends the program.
#include <string>

#include "platform/console.h"
#include "platform/exit.h"
#include "platform/pc.h"
#include "table/errors.h"

namespace qv {

void ClearErrorTextAfterScreen();

namespace {

constexpr uint8_t kYellowOnBlack = 0x0E;

// Pads on the left and never cuts: at width 3, 5 gets two blanks before it and 1004 stays whole.
std::string RightJustified(int value, size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

}  // namespace

void ErrorScreen() {
  const int code = ErrorCode();
  if (code == 0) return;
  const std::string message = ErrorMessage(code);
  // A copy, because the state's own text is emptied before this function is done.
  const std::string text = ErrorText();
  con::Write("\a");
  con::WriteLn();
  int lines = 1;
  for (char c : text) {
    if (c == '\n') ++lines;
  }
  pc::HidePointer();
  con::Window(1, 1, pc::kColumns, lines + 5);
  con::SetTextAttr(kYellowOnBlack);
  con::ClrScr();
  con::WriteLn();
  con::WriteLn("Program halted.");
  con::WriteLn("Error # " + RightJustified(code, 3) + " (" + message + ")");
  con::WriteLn(text);
  ClearErrorTextAfterScreen();
  con::Write(std::string(pc::kColumns, '-'));
  // The cursor's row, lines + 6, lies just below the lines + 5 rows of the error window, so the
  // full window has to return first.
  con::Window(1, 1, pc::kColumns, 25);
  con::GotoXY(1, lines + 6);
  ExitProgram(code);
}

}  // namespace qv
