// Fuzzes the report form reader: any bytes are either refused or give a form that
// writes back to bytes which read again to the same form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "report/report_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  qv::ReportDefinition def;
  if (qv::ParseReportForm(bytes, def) != qv::ReportParseError::kNone) return 0;
  for (const qv::ReportColumn& c : def.columns) (void)qv::DecodePrinterCodes(c.codes_before);
  (void)qv::SplitSemicolons(def.title);
  qv::ReportDefinition again;
  if (qv::ParseReportForm(qv::SerializeReportForm(def), again) != qv::ReportParseError::kNone)
    std::abort();
  if (again.columns.size() != def.columns.size() || again.title != def.title) std::abort();
  return 0;
}
