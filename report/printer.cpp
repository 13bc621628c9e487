/*
 * Sends report characters to a printer port and shows the windows that hold or end a report when
 * its output fails. PrintChar goes through PrinterWait before each try and repeats the character
 * until the port answers ready. Both ways of ending a report take down their window and colours
 * first and then throw ReportCancelled. The printer number, the message and the trouble flag sit
 * in one shared PrinterState, so the printer and message have to be set before the report runs.
 */
#include "report/printer.h"

#include "platform/pc.h"
#include "screen/input_events.h"
#include "screen/screen_output.h"
#include "screen/window_stack.h"

namespace qv {
namespace {

struct PrinterState {
  int printer = 0;
  std::string message;
  int msg_col = 1, msg_row = 1;
  bool blink = false;
  bool trouble = false;  // the last character must be sent again
};

PrinterState& S() {
  static PrinterState s;
  return s;
}

constexpr uint8_t kIoError = 0x08, kSelected = 0x10, kPaperOut = 0x20;

// Ready takes the selected bit with neither error bit: 10h is ready, 30h (selected, paper out) is
// not.
bool ReadyBits(uint8_t bits) {
  return (bits & kSelected) && !(bits & kIoError) && !(bits & kPaperOut);
}

// Centres on an 80-column row: 10 characters start at column 35, 11 at column 34.
void Centred(int row, const std::string& text) {
  WriteAt(40 - (static_cast<int>(text.size()) + 1) / 2, row, text);
}

// The windows that hold a report: colours saved, the MESSAGE text blanked, a double
// frame on rows 11 to 14 between the columns, black on grey inside.
void OpenTroubleWindow(int x1, int x2) {
  // The caller undoes this with PopWindow and then PopColors, on the cancel path too.
  PushColors();
  SetColors(142, 0, 0, 7);
  BlankReportMessage();
  PushWindow(x1, 11, x2, 14);
  SetColors(0, 7, 0, 7);
  DrawBox(x1, 11, x2, 14, 2, "");
}

// A key or a mouse click: true when it asks to cancel (Esc or the right button).
bool PollCancel(bool& any) {
  any = false;
  InputEvent ev;
  if (!PollEvent(ev)) return false;
  any = true;
  if (ev.kind == EventKind::kKey) return ev.ch == 27;
  return (ev.buttons & (kRightPressed | kRightReleased)) != 0;
}

}  // namespace

void SetReportPrinter(int printer) {
  S().printer = (printer >= 0 && printer <= 3) ? printer : 0;
}
int ReportPrinter() {
  return S().printer;
}

void SetReportMessage(const std::string& text, int col, int row, bool blink) {
  S().message = text;
  S().msg_col = col;
  S().msg_row = row;
  S().blink = blink;
}

void BlankReportMessage() {
  if (S().message.empty()) return;
  // Only the screen is blanked. The stored text stays, so ShowReportMessage can write it again.
  WriteAt(S().msg_col, S().msg_row, std::string(S().message.size(), ' '));
}

void ShowReportMessage() {
  if (S().message.empty()) return;
  WriteAt(S().msg_col, S().msg_row, S().message);
  if (S().blink) {
    // Splits the attribute into its two colours: 1Eh gives foreground 14 + 16 = 30 and background
    // 1.
    uint8_t a = NormalColor();
    ColorAt(S().msg_col, S().msg_row, static_cast<int>(S().message.size()), (a & 0x0F) + 16,
            (a >> 4) & 7);
  }
}

int PrinterStatus(int printer) {
  uint8_t bits = pc::PrinterStatus(printer);
  if (ReadyBits(bits)) return 16;
  // 28h gives 32 and 08h gives 0. Paper-out without the error bit, as in 30h, falls through to 64.
  if (bits & kIoError) return (bits & kPaperOut) ? 32 : 0;
  return 64;
}

std::string PrinterStatusText(int status) {
  switch (status) {
    case 16:
      return "";
    case 0:
      return "Printer NOT Selected";
    case 32:
    case 48:
      return "No paper in printer";
    default:
      return "Printer not selected or out of paper";
  }
}

void PrinterWait() {
  int status = PrinterStatus(S().printer);
  // With only `trouble` set the window still opens, but the loop leaves at its first poll if the
  // port is ready by then.
  if (status == 16 && !S().trouble) return;
  OpenTroubleWindow(7, 72);
  Centred(13, "Wait for printer-ready or press <Esc> to cancel report");
  PushMouse();
  AddMouseRegion(kMaskAnyRelease | kRightPressed, kRegionBox, 1, 1, 80, ScreenRows());
  ActivateMouse();
  bool cancel = false;
  // No status is -1, so the first pass writes the text. Later passes write only when the status
  // changes, and so do not redraw at every poll.
  int shown = -1;
  while (!cancel) {
    status = PrinterStatus(S().printer);
    if (status == 16) break;
    if (status != shown) {
      SetColors(0, 7, 0, 7);
      WriteAt(8, 12, std::string(64, ' '));
      SetColors(128, 7, 0, 7);
      Centred(12, PrinterStatusText(status));
      shown = status;
    }
    bool any;
    cancel = PollCancel(any);
    // Idles only when no event was waiting, so queued keys and clicks are used up without delay.
    if (!any && !cancel) IdleWait();
  }
  PopMouse();
  PopWindow();
  if (cancel) {
    PopColors();
    throw ReportCancelled();
  }
  ShowReportMessage();
  PopColors();
}

void PrintChar(uint8_t c) {
  S().trouble = PrinterStatus(S().printer) != 16;
  do {
    PrinterWait();
    uint8_t bits = pc::PrinterWrite(S().printer, c);
    // The status that comes back from the write decides: unless it is ready, the same character
    // goes round again.
    S().trouble = !ReadyBits(bits);
  } while (S().trouble);
}

std::string FileErrorReason(int code) {
  switch (code) {
    case 101:
      return "Disk is full";
    case 150:
      return "Disk is write protected";
    case 151:
      return "Disk drive is an unknown unit";
    case 152:
      return "Drive door not closed, no disk in drive, or disk not inserted properly";
    case 157:
      return "Unknown media type";
    case 160:
      return "Write Error";
    case 162:
      return "Hardware failure";
    default:
      return "";
  }
}

// Does not return for a non-zero code, so a caller must close its file before the call.
void FileError(int code) {
  if (code == 0) return;
  OpenTroubleWindow(3, 76);
  Centred(12, "Error Writing Report to File. Press any key to cancel report.");
  SetColors(128, 7, 0, 7);
  std::string reason = FileErrorReason(code);
  if (!reason.empty()) Centred(13, reason);
  HideCursor();
  WaitKey("");
  ShowCursor();
  PopWindow();
  PopColors();
  throw ReportCancelled();
}

}  // namespace qv
