// Report output to the printer ports, and the two windows that hold a report when
// its output fails: the printer wait window and the file error window.
//
// A character goes to the port only when the printer is ready; a printer that is off
// or out of paper holds the report in the wait window until it is ready again (the
// same character is then sent again, so nothing is lost) or the user cancels with Esc
// or the right mouse button. Cancelling throws ReportCancelled, which the report
// engine catches at its cancel point.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qv {

struct ReportCancelled : std::runtime_error {
  ReportCancelled() : std::runtime_error("report cancelled") {}
};

// Condensed status of a port (0-3): 16 ready, 0 not selected (I/O error), 32 no paper
// (I/O error with paper-out), 64 any other combination.
int PrinterStatus(int printer);
// The status text of the wait window for a condensed status ("" when ready).
std::string PrinterStatusText(int status);

// Sends one character to the report's printer (ReportPrinter), waiting and retrying.
void PrintChar(uint8_t c);
// Shows the wait window while the printer is in trouble; cancels on Esc/right button.
void PrinterWait();
// Shows the file error window for an I/O code and cancels the report (nothing for 0).
void FileError(int code);
// The reason shown for an I/O code ("" for codes without one).
std::string FileErrorReason(int code);

// The printer of the running report (0-3) and its MESSAGE text, which the windows
// blank and write again.
void SetReportPrinter(int printer);
int ReportPrinter();
void SetReportMessage(const std::string& text, int col, int row, bool blink);
void BlankReportMessage();
void ShowReportMessage();

}  // namespace qv
