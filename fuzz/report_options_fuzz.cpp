// Fuzzes the options text of ReportForm. Any text must give 0 or 220 with a message,
// the normalised text must keep its rules (no blank at the end, no run of blanks, no
// blank beside "=", nothing lower case outside quotes) and normalising twice must change
// nothing more; a parsed text must give options inside their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "report/report_options.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckNormalised(const std::string& in, const std::string& t) {
  Check(t.size() <= in.size());
  Check(t.empty() || t.back() != ' ');
  Check(t.find("  ") == std::string::npos);
  Check(t.find(" =") == std::string::npos && t.find("= ") == std::string::npos);
  bool quoted = false;
  for (char c : t) {
    if (c == '"') quoted = !quoted;
    if (!quoted) Check(c < 'a' || c > 'z');
  }
  Check(qv::NormaliseReportOptions(t) == t);
}

bool Same(const qv::ReportOptions& a, const qv::ReportOptions& b) {
  return a.form == b.form && a.message == b.message && a.heading == b.heading &&
         a.precode == b.precode && a.postcode == b.postcode && a.blink == b.blink &&
         a.printer == b.printer && a.to_print == b.to_print && a.to_screen == b.to_screen &&
         a.to_file == b.to_file && a.file == b.file && a.append == b.append &&
         a.connect == b.connect && a.page == b.page && a.copies == b.copies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string t = qv::NormaliseReportOptions(text);
  CheckNormalised(text, t);

  qv::ReportOptions o;
  std::string error;
  const int rc = qv::ParseReportOptions(text, o, error);
  Check(rc == 0 || rc == 220);
  if (rc == 220) {
    Check(!error.empty() && error.find("(ReportForm)") != std::string::npos);
    return 0;
  }
  Check(!o.form.empty());
  Check(o.printer >= 0 && o.printer <= 3);
  Check(o.page >= 1 && o.copies >= 1);
  Check(o.to_print || o.to_screen || o.to_file);
  Check(o.to_file == !o.file.empty());
  // The parser reads the normalised text, so the normalised text gives the same options.
  qv::ReportOptions again;
  std::string error2;
  Check(qv::ParseReportOptions(t, again, error2) == 0 && Same(o, again));
  return 0;
}
