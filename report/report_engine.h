// The report engine: ReportForm prints the records of the current work area as laid
// out by a report form file, to the screen, a printer port or a text file.
//
// The report starts at the current record and SKIPs to the end, so it follows the
// controlling index and the filter; the caller positions the table first. Form and
// option errors are raised through the shared error state before anything is printed;
// Esc at a pause, at the screen prompt or in the printer wait window, and any output
// failure, cancel the report (ReportWasCancelled tells). The page and line numbers
// live on between reports so that CONNECT can continue them.
#pragma once

#include <string>

#include "report/report_form.h"

namespace qv {

void InitReports();
void ShutdownReports();

// Where the form of this name (extension RPT when none) is read from: the current
// folder's file, else the installation's shared one (platform/shared_files.h); "" when
// neither exists.
std::string FindReportForm(const std::string& name);

// Reads a form (found by FindReportForm) for the current work area: each column's field
// flag becomes the number of its field (255 when the table has none of that name).
// Raises the load errors.
bool LoadReportForm(const std::string& name, ReportDefinition& out);

void ReportForm(const std::string& options);
bool ReportWasCancelled();

// Program-wide numbering (1 at start).
int ReportPageNumber();
int ReportLineNumber();

// Word wrap of a text into a column of `width` from position `pos`: the piece to print
// and the position the next piece starts at (0 when nothing is left).
std::string WrapPiece(const std::string& text, size_t pos, int width, size_t& next);
// A number with `decimals` places right-aligned in `width`, the country decimal point
// and, with `thousands`, the digits grouped by threes.
std::string FormatReportNumber(double value, int width, int decimals, bool thousands);

}  // namespace qv
