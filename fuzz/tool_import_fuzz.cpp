// Fuzzes the table tool's parsers (its library qv_tool): the field layout,
// CSV reading, the code page conversion and JSON strings, then a whole create and import
// in a work directory. The input is a length byte, that many bytes of field layout, and the
// CSV text.
// - code page 437 text survives the trip through UTF-8 and back;
// - parsed CSV written again with CsvField reads back to the same rows;
// - a JSON string, a display text and a CSV export hold no raw control character (but
//   the line feeds an export keeps) and are valid UTF-8; an export reads back to the
//   same bytes;
// - a layout that parses gives fields inside their limits, and a table created from it
//   opens with those fields;
// - an import either appends every data row or, when it fails, none, and the table
//   still passes the tool's check.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/exit.h"
#include "table/country.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/table_init.h"
#include "table/work_areas.h"
#include "tools/tool/check_command.h"
#include "tools/tool/create_command.h"
#include "tools/tool/import_command.h"
#include "tools/tool/table_create.h"
#include "tools/tool/text_codec.h"
#include "tools/tool/tool_messages.h"

namespace {

#define Rule(ok) QV_FUZZ_RULE(ok)

// Files in the working directory the fuzz script gives the target, one directory per
// process.
const std::string kDir = qv::fuzz::WorkDir("tool-import");
const std::string kTable = kDir + "/FUZZ.DBF";
const std::string kMemo = kDir + "/FUZZ.DBT";
const std::string kCsv = kDir + "/FUZZ.CSV";

// The tool reports on stdout and stderr; the fuzzer keeps both for its own reports.
class Quiet {
 public:
  Quiet() {
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = dup(1);
    err_ = dup(2);
    FILE* null = std::fopen("/dev/null", "w");
    if (null) {
      dup2(fileno(null), 1);
      dup2(fileno(null), 2);
      std::fclose(null);
    }
  }
  ~Quiet() {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out_, 1);
    dup2(err_, 2);
    close(out_);
    close(err_);
  }

 private:
  int out_, err_;
};

void CheckCodec(const std::string& bytes) {
  std::string back;
  Rule(qv::tool::Utf8ToCp437(qv::tool::Cp437ToUtf8(bytes), back) && back == bytes);
  std::string ignored;
  qv::tool::Utf8ToCp437(bytes, ignored);
  const std::string json = qv::tool::JsonString(bytes);
  Rule(json.size() >= 2 && json.front() == '"' && json.back() == '"');
  for (unsigned char c : json) Rule(c >= 0x20);
  Rule(qv::tool::ValidUtf8(json));
  for (bool memo : {false, true}) {
    const std::string out =
        memo ? qv::tool::CsvExportField(bytes, true) : qv::tool::DisplayText(bytes);
    Rule(qv::tool::ValidUtf8(out));
    for (size_t i = 0; i < out.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(out[i]);
      Rule((c >= 0x20 || (memo && c == '\n')) && c != 0x7F);
      Rule(!(c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xA0));
    }
    Rule(qv::tool::CsvImportUnescape(qv::tool::CsvExportField(bytes, memo)) == bytes);
  }
}

void CheckCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows, again;
  std::string error;
  if (!qv::tool::ParseCsv(text, rows, error)) {
    Rule(!error.empty());
    return;
  }
  std::string written;
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) written += (i ? "," : "") + qv::tool::CsvField(row[i]);
    written += "\n";
  }
  Rule(qv::tool::ParseCsv(written, again, error) && again == rows);
}

// Data rows an import appends: every row after the header; a blank line only in a CSV
// of one column.
int32_t DataRows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::string error;
  if (!qv::tool::ParseCsv(csv, rows, error)) return -1;
  const bool one_column = !rows.empty() && rows[0].size() == 1;
  int32_t n = 0;
  for (size_t r = 1; r < rows.size(); ++r)
    if (one_column || !(rows[r].size() == 1 && rows[r][0].empty())) ++n;
  return n;
}

void CheckTable(const std::string& spec, const std::vector<qv::FieldDescriptor>& fields,
                const std::string& csv) {
  qv::dos::Delete(kTable);
  qv::dos::Delete(kMemo);
  int created = 0, imported = 0, checked = 0;
  {
    Quiet quiet;
    created = qv::tool::CreateCommand(kTable, spec);
  }
  Rule(created == qv::tool::kOk);
  qv::USE(kTable);
  Rule(qv::ErrorCode() == 0 && qv::FieldCount() == fields.size() && qv::RecCount() == 0);
  for (size_t i = 0; i < fields.size(); ++i) {
    const auto n = static_cast<uint8_t>(i + 1);
    Rule(qv::Field(n) == fields[i].name && qv::FieldType(n) == fields[i].type);
  }
  qv::USE("");
  if (!qv::fuzz::WriteFile(kCsv, csv)) return;
  {
    Quiet quiet;
    imported = qv::tool::ImportCommand(kTable, kCsv);
    qv::CloseDatabases();
    qv::ClearError();
    checked = qv::tool::RunCheck({kTable}, false);
    qv::CloseDatabases();
    qv::ClearError();
  }
  Rule(checked == qv::tool::kOk);
  qv::USE(kTable);
  Rule(qv::ErrorCode() == 0);
  Rule(qv::RecCount() == (imported == qv::tool::kOk ? DataRows(csv) : 0));
  qv::USE("");
  qv::ClearError();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    qv::UseThrowingTerminator();
    qv::InitTableKit();
    qv::InitMemo();
    qv::CenturyOn();
    qv::FatalErrorsOff();
    return true;
  }();
  (void)ready;
  if (size < 1 || size > 4096) return 0;
  const size_t spec_len = std::min<size_t>(data[0], size - 1);
  const std::string spec(reinterpret_cast<const char*>(data) + 1, spec_len);
  const std::string csv(reinterpret_cast<const char*>(data) + 1 + spec_len, size - 1 - spec_len);
  CheckCodec(csv);
  CheckCsv(csv);

  std::vector<qv::FieldDescriptor> fields;
  std::string error;
  if (!qv::tool::ParseFieldSpec(spec, fields, error)) {
    Rule(!error.empty());
    return 0;
  }
  Rule(!fields.empty() && fields.size() <= static_cast<size_t>(qv::kMaxFields));
  int offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const auto& f = fields[i];
    Rule(!f.name.empty() && f.name.size() <= 10 && f.offset == offset);
    for (size_t k = 0; k < i; ++k) Rule(fields[k].name != f.name);
    switch (f.type) {
      case 'C':
        Rule(f.length >= 1 && f.length <= 254 && f.decimals == 0);
        break;
      case 'N':
      case 'F':
        Rule(f.length >= 1 && f.length <= 20 && (f.decimals == 0 || f.decimals <= f.length - 2));
        break;
      case 'D':
        Rule(f.length == 8);
        break;
      case 'L':
        Rule(f.length == 1);
        break;
      case 'M':
        Rule(f.length == 10);
        break;
      default:
        Rule(false);
    }
    offset += f.length;
  }
  CheckTable(spec, fields, csv);
  return 0;
}
