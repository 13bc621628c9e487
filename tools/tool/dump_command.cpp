#include "tools/tool/dump_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text_trim.h"
#include "table/errors.h"
#include "table/memo.h"
#include "table/memo_file.h"
#include "table/navigation.h"
#include "table/peek_poke.h"
#include "table/work_areas.h"
#include "tools/tool/exact_values.h"
#include "tools/tool/text_codec.h"
#include "tools/tool/tool_files.h"
#include "tools/tool/tool_messages.h"

namespace qv::tool {
namespace {

using text::Trim;
using text::TrimRight;

int32_t MemoBlock(const std::string& raw) {
  std::string t = Trim(raw);
  return t.empty() ? 0 : std::atoi(t.c_str());
}

}  // namespace

int DumpCommand(const std::string& name, bool json) {
  if (!OpenTable(name)) return kProblem;
  WorkArea* a = CurrentArea();
  const DbfTable& t = a->table;
  if (t.has_memo && !MemoOpen()) return Problem(name + ": the memo file is not open");
  // Memo texts are read from the file's bytes as stored, not through the memo unit's
  // line buffer, which cuts long lines and drops the last line end.
  const std::string memo_name = t.has_memo ? MemoFileName() : "";
  std::string memo_bytes;
  if (t.has_memo && !ReadWholeFile(memo_name, memo_bytes))
    return Problem(memo_name + ": cannot read" +
                   (NotRegularFile(memo_name).empty()
                        ? ""
                        : ": " + NotRegularFile(memo_name) + ", not a regular file"));
  // Every CSV value goes through CsvExportField: the table's bytes never reach the
  // terminal raw, and import reads the escapes back to the same bytes.
  auto csv = [](const std::string& cp437, bool memo = false) {
    return CsvField(CsvExportField(Cp437ToUtf8(cp437), memo));
  };
  // The CSV's first column is the deletion flag, named "*" (import reads it back).
  if (!json) {
    std::string head = "*";
    for (const FieldDescriptor& d : t.fields) head += "," + csv(d.name);
    std::printf("%s\n", head.c_str());
  }
  int status = kOk;
  for (int32_t r = 1; r <= t.record_count; ++r) {
    std::string flag = Peek(0, r);
    if (ErrorCode() != 0) return Problem(name + ": " + Engine());
    std::string line = json ? "{\"recno\": " + std::to_string(r) +
                                  ", \"deleted\": " + (flag == "*" ? "true" : "false") +
                                  ", \"fields\": {"
                            : (flag == "*" ? "*" : "");
    for (uint8_t f = 1; f <= t.field_count; ++f) {
      const FieldDescriptor& d = t.fields[f - 1];
      std::string raw = Peek(f, r);
      std::string value;  // UTF-8 text for CSV, a JSON value for JSON
      switch (d.type) {
        case 'N':
        case 'F':
          value = json ? JsonNumberText(raw) : csv(Trim(raw));
          break;
        case 'L': {
          char c = raw.empty() ? ' ' : raw[0];
          bool yes = std::strchr("TtYy", c) != nullptr, no = std::strchr("FfNn", c) != nullptr;
          value = json ? (yes ? "true" : no ? "false" : "null") : (yes ? "T" : no ? "F" : "");
          break;
        }
        case 'D':
          value = json ? JsonString(Cp437ToUtf8(Trim(raw))) : csv(Trim(raw));
          break;
        case 'M': {
          std::string text;
          const int32_t block = MemoBlock(raw);
          if (block > 0 && !MemoTextAt(memo_bytes, static_cast<uint64_t>(block), text)) {
            Problem(name + ": record " + std::to_string(r) + ", " + d.name + ": memo block " +
                    std::to_string(block) + " lies beyond the end of " + memo_name);
            status = kProblem;
          }
          value = json ? JsonString(Cp437ToUtf8(text)) : csv(text, true);
          break;
        }
        default: {
          value = json ? JsonString(Cp437ToUtf8(TrimRight(raw))) : csv(TrimRight(raw));
        }
      }
      if (json)
        line += (f > 1 ? ", " : "") + JsonString(Cp437ToUtf8(d.name)) + ": " + value;
      else
        line += "," + value;
    }
    if (json) line += "}}";
    // A CSV of one column writes its empty value quoted, so that no record is a blank
    // line.
    if (!json && line.empty()) line = "\"\"";
    std::printf("%s\n", line.c_str());
    if (OutputFailed()) break;  // the dispatch says why
  }
  CloseDatabases();
  return status;
}

}  // namespace qv::tool
