// The options text of ReportForm: "FORM [MESSAGE="..."] [HEADING="..."] [PRECODE="..."]
// [POSTCODE="..."] [BLINK] [PRINTER=LPTn] [TO PRINT] [TO SCREEN] [TO FILE name] [APPEND]
// [CONNECT] [PAGE=n] [COPIES=n]". Parsing is pure: it reports a bad text through the
// returned error code and text, and touches no screen or file.
#pragma once

#include <string>

namespace qv {

struct ReportOptions {
  std::string form;  // with the extension RPT when it had none
  std::string message, heading, precode, postcode;
  bool blink = false;
  int printer = 0;  // 0-3 for LPT1-LPT4
  bool to_print = false, to_screen = false, to_file = false;
  std::string file;  // with the extension TXT when it had none
  bool append = false;
  bool connect = false;
  int page = 1;
  int copies = 1;
};

// Normalises the text outside quotes (blanks, case) as the report engine reads it.
std::string NormaliseReportOptions(const std::string& text);

// Returns 0, or 220 with the error text set (an empty text, an invalid TO FILE name).
int ParseReportOptions(const std::string& text, ReportOptions& out, std::string& error);

}  // namespace qv
