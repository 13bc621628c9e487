#include "tools/tool/import_command.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/text_trim.h"
#include "table/dates.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/in_use.h"
#include "table/memo.h"
#include "table/memo_file.h"
#include "table/work_areas.h"
#include "tools/tool/exact_values.h"
#include "tools/tool/table_source.h"
#include "tools/tool/text_codec.h"
#include "tools/tool/tool_files.h"
#include "tools/tool/tool_messages.h"

namespace qv::tool {
namespace {

using text::Trim;
using text::TrimRight;

// The deletion flag's column in the header row.
constexpr const char* kDeletedColumn = "*";

std::string Hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
    out += buf;
  }
  return out;
}

// A CSV value with its escapes decoded, as code page 437; false with the reason.
bool Cp437Value(std::string_view csv_value, std::string& cp437, std::string& error) {
  const std::string utf8 = CsvImportUnescape(csv_value);
  size_t bad = 0;
  if (!ValidUtf8(utf8, &bad)) {
    error = "not valid UTF-8 (bytes " + Hex(std::string_view(utf8).substr(bad, 4)) + " at byte " +
            std::to_string(bad + 1) + ")";
    return false;
  }
  if (!Utf8ToCp437(utf8, cp437)) {
    error = "characters that code page 437 lacks";
    return false;
  }
  return true;
}

std::string RightAligned(const std::string& text, size_t width) {
  return std::string(width - text.size(), ' ') + text;
}

// The number as the engine writes it: no "+", no leading zeros, the decimals filled
// with zeros to the field's; the digits themselves as given (no conversion to binary,
// so no digit is lost however many there are).
std::string EngineNumber(const NumberText& n, unsigned decimals) {
  const size_t z = n.whole.find_first_not_of('0');
  std::string out = (n.negative ? "-" : "") + (z == std::string::npos ? "0" : n.whole.substr(z));
  if (decimals > 0) out += "." + n.fraction + std::string(decimals - n.fraction.size(), '0');
  return out;
}

bool NumberValue(const FieldDescriptor& d, const std::string& t, std::string& stored,
                 std::string& error) {
  NumberText n;
  if (!ParseNumberText(t, n)) {
    error = "not a number";
    return false;
  }
  // A value with an exponent is stored as written, as other writers store it.
  if (!n.exponent.empty()) {
    if (t.size() > d.length) {
      error = "\"" + t + "\" is too wide for " + std::to_string(d.length) + " characters";
      return false;
    }
    stored = RightAligned(t, d.length);
    return true;
  }
  // More decimals than the field declares would have to be rounded: refused.
  if (n.fraction.size() > d.decimals) {
    error = "\"" + t + "\" has " + std::to_string(n.fraction.size()) +
            " decimals; the field holds " + std::to_string(d.decimals) + " (not rounded)";
    return false;
  }
  // As the engine writes it where that fits, else as written where that fits.
  const std::string engine = EngineNumber(n, d.decimals);
  if (engine.size() <= d.length) {
    stored = RightAligned(engine, d.length);
  } else if (t.size() <= d.length) {
    stored = RightAligned(t, d.length);
  } else {
    error = "\"" + t + "\" is too wide for " + std::to_string(d.length) + " characters";
    return false;
  }
  return true;
}

bool DateValue(const FieldDescriptor& d, std::string t, std::string& stored, std::string& error) {
  if (t.size() == 10 && t[4] == '-' && t[7] == '-')
    t = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
  const bool digits = t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos;
  // All zeros is the "no date" other writers store; it is kept as stored.
  if (digits && t == "00000000") {
    stored = t;
    return true;
  }
  const int y = digits ? std::stoi(t.substr(0, 4)) : 0;
  const int m = digits ? std::stoi(t.substr(4, 2)) : 0;
  const int day = digits ? std::stoi(t.substr(6, 2)) : 0;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!digits || y < 1 || m < 1 || m > 12 || day < 1 || day > kDays[m - 1] ||
      (m == 2 && day == 29 && !IsLeapYear(y))) {
    error = "not a date (YYYYMMDD)";
    return false;
  }
  stored = t;
  stored.resize(d.length, ' ');
  return true;
}

bool LogicalValue(const std::string& t, std::string& stored, std::string& error) {
  const std::string u = text::UpperAscii(t);
  if (u == "T" || u == "Y" || u == "TRUE" || u == "1") {
    stored[0] = 'T';
  } else if (u == "F" || u == "N" || u == "FALSE" || u == "0") {
    stored[0] = 'F';
  } else {
    error = "not a logical value (T/F)";
    return false;
  }
  return true;
}

// A memo text of a CSV value (escapes still in it) cut into its lines (LF or CR LF) as
// code page 437; a line end at the end of the text ends the last line, as dump gives
// it. An escaped line feed is a line end too (the memo file has no other way to hold
// it). False with the reason.
bool MemoLines(const std::string& csv_value, std::vector<std::string>& lines, std::string& error) {
  lines.clear();
  std::string memo;
  if (!Cp437Value(csv_value, memo, error)) return false;
  if (!memo.empty() && memo.back() == '\n') {
    memo.pop_back();
    if (!memo.empty() && memo.back() == '\r') memo.pop_back();
  }
  size_t start = 0;
  while (start <= memo.size() && !memo.empty()) {
    size_t nl = memo.find('\n', start);
    std::string line = memo.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // part of its line end
    // The memo file reads 0D and 8D as line ends and 1A as the end of the text: inside a
    // line the memo unit would store them as blanks, so they are refused.
    const size_t bad = line.find_first_of(std::string("\x0D\x8D\x1A"));
    if (bad != std::string::npos) {
      const unsigned char c = static_cast<unsigned char>(line[bad]);
      error = c == 0x0D   ? "a carriage return inside a memo line (a memo cannot hold it)"
              : c == 0x1A ? "the byte 1A inside a memo (a memo file's end mark)"
                          : "\u00ec (byte 8D, a memo file's line end) inside a memo line";
      return false;
    }
    if (line.size() > kMemoLineMax) {
      error = "a memo line is longer than 255 characters";
      return false;
    }
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return true;
}

}  // namespace

bool StoredValue(const FieldDescriptor& d, std::string_view csv_value, std::string& stored,
                 std::string& error) {
  std::string v;
  if (!Cp437Value(csv_value, v, error)) return false;
  stored.assign(d.length, ' ');
  const std::string t = d.type == 'C' ? TrimRight(v) : Trim(v);
  if (t.empty()) return true;  // blank stays blank, whatever the type
  switch (d.type) {
    case 'C':
      if (t.size() > d.length) {
        error = "longer than " + std::to_string(d.length) + " characters";
        return false;
      }
      stored.replace(0, t.size(), t);
      return true;
    case 'N':
    case 'F':
      return NumberValue(d, t, stored, error);
    case 'D':
      return DateValue(d, t, stored, error);
    case 'L':
      return LogicalValue(t, stored, error);
    default:
      error = std::string("a field of type ") + static_cast<char>(d.type) + " is not imported";
      return false;
  }
}

int ImportCommand(const std::string& name, const std::string& csv_name) {
  std::string text;
  if (!ReadWholeFile(csv_name, text)) {
    const std::string what = NotRegularFile(csv_name);
    return Problem(csv_name + ": cannot read" +
                   (what.empty() ? "" : ": " + what + ", not a regular file"));
  }
  std::vector<std::vector<std::string>> rows;
  std::string error;
  // A byte order mark that spreadsheet programs put first is no part of the header.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (!ParseCsv(text, rows, error)) return Problem(csv_name + ": " + error);
  if (rows.empty()) return Problem(csv_name + ": no header row");
  // Texts are written in code page 437. A table whose texts the reading commands take
  // in another code page (its .CPG file, header byte 29) would get bytes that its
  // readers show as other letters: refused before anything is written.
  {
    TableSource source;
    std::string why;
    if (source.Open(name, "", why) && source.code_page().number != 437)
      return Problem(BaseFileName(source.table_file()) + " holds texts in " +
                     source.code_page().label + ", " + source.code_page_source() +
                     ": import writes code page 437 only. Nothing was changed.");
  }
  if (!OpenTable(name)) return kProblem;
  DbfTable& t = CurrentArea()->table;
  // Each column's field number, 0 for the deletion flag.
  std::vector<uint8_t> column_field;
  std::vector<std::string> column_name;
  for (const std::string& h : rows[0]) {
    std::string cp;
    const std::string head = Trim(h);
    if (!Cp437Value(head, cp, error))
      return Problem(csv_name + ": column \"" + head + "\": " + error);
    const uint8_t f = cp == kDeletedColumn ? 0 : FieldNo(cp);
    if (f == 0 && cp != kDeletedColumn)
      return Problem(csv_name + ": column \"" + head + "\" is not a field of " + name);
    for (uint8_t g : column_field)
      if (g == f) return Problem(csv_name + ": column \"" + head + "\" is given twice");
    column_field.push_back(f);
    column_name.push_back(cp == kDeletedColumn ? "the deletion flag" : t.fields[f - 1].name);
  }
  // Check every row first: a bad file appends nothing.
  struct Row {
    std::string record;                                               // the record's bytes
    std::vector<std::pair<uint8_t, std::vector<std::string>>> memos;  // lines of each memo
  };
  std::vector<Row> ready;
  int32_t record = 0;
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    // A blank line holds no values for several columns; in a CSV of one column it is
    // the empty value.
    if (column_field.size() > 1 && row.size() == 1 && row[0].empty()) continue;
    ++record;
    auto where = [&](size_t c) {
      return csv_name + ": record " + std::to_string(record) +
             (c < column_name.size() ? ", " + column_name[c] : "");
    };
    if (row.size() != column_field.size())
      return Problem(where(SIZE_MAX) + ": " + std::to_string(row.size()) + " values for " +
                     std::to_string(column_field.size()) + " columns");
    Row out;
    out.record.assign(t.record_length, ' ');
    for (size_t c = 0; c < row.size(); ++c) {
      const uint8_t f = column_field[c];
      if (f == 0) {
        const std::string flag = Trim(row[c]);
        if (flag != "" && flag != "*")
          return Problem(where(c) + ": \"" + flag + "\" is not a deletion flag (* or empty)");
        out.record[0] = flag.empty() ? ' ' : '*';
        continue;
      }
      const FieldDescriptor& d = t.fields[f - 1];
      if (d.type == 'M') {
        std::vector<std::string> lines;
        if (!MemoLines(row[c], lines, error)) return Problem(where(c) + ": " + error);
        out.memos.emplace_back(f, std::move(lines));
        continue;
      }
      std::string stored;
      if (!StoredValue(d, row[c], stored, error)) return Problem(where(c) + ": " + error);
      out.record.replace(d.offset, d.length, stored);
    }
    ready.push_back(std::move(out));
  }
  for (Row& row : ready) {
    for (auto& [f, lines] : row.memos) {
      if (lines.empty()) continue;  // no memo: the link stays blank
      MemoBuffer mb;
      mb.max_lines = SIZE_MAX;
      mb.lines = std::move(lines);
      const int32_t block = WriteMemo(mb);
      if (ErrorCode() != 0) return Problem(name + ": " + Engine());
      const FieldDescriptor& d = t.fields[f - 1];
      const std::string link = std::to_string(block);
      row.record.replace(d.offset, d.length, RightAligned(link, d.length));
    }
    // The record's bytes as they are: the engine's record buffer would round numbers to
    // their decimals and turn blanks into zeros.
    std::memcpy(t.raw_record.data(), row.record.data(), row.record.size());
    if (!AppendDbfRecord(t) || ErrorCode() != 0) return Problem(name + ": " + Engine());
  }
  CloseDatabases();
  if (ErrorCode() != 0) return Problem(name + ": " + Engine());
  return kOk;
}

}  // namespace qv::tool
