#include "tools/tool/import_command.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/text_trim.h"
#include "table/dates.h"
#include "table/dbf_file.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/memo.h"
#include "table/memo_file.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tools/tool/text_codec.h"
#include "tools/tool/tool_files.h"
#include "tools/tool/tool_messages.h"

namespace qv::tool {
namespace {

using text::Trim;
using text::TrimRight;

// One CSV value converted into a field's slot of the record buffer.
bool StoreValue(uint8_t f, const FieldDescriptor& d, const std::string& utf8, uint8_t* slot,
                std::string& error) {
  std::string v;
  if (!Utf8ToCp437(utf8, v)) {
    error = "characters that code page 437 lacks";
    return false;
  }
  switch (d.type) {
    case 'C': {
      std::string t = TrimRight(v);
      if (t.size() > d.length) {
        error = "longer than " + std::to_string(d.length) + " characters";
        return false;
      }
      SetSlotText(slot, d.length, t);
      return true;
    }
    case 'D': {
      std::string t = Trim(v);
      if (t.size() == 10 && t[4] == '-' && t[7] == '-')
        t = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
      if (t.empty()) {
        SetSlotText(slot, d.length + 2, BlankDate());
        return true;
      }
      bool digits = t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos;
      int y = digits ? std::atoi(t.substr(0, 4).c_str()) : 0;
      int m = digits ? std::atoi(t.substr(4, 2).c_str()) : 0;
      int day = digits ? std::atoi(t.substr(6, 2).c_str()) : 0;
      static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      if (!digits || m < 1 || m > 12 || day < 1 || day > kDays[m - 1] ||
          (m == 2 && day == 29 && !IsLeapYear(y))) {
        error = "not a date (YYYYMMDD)";
        return false;
      }
      SetSlotText(slot, d.length + 2, FormatDate(y, m, day, true));
      return true;
    }
    case 'N':
    case 'F': {
      std::string t = Trim(v);
      double num = 0;
      if (!t.empty()) {
        char* end = nullptr;
        num = std::strtod(t.c_str(), &end);
        if (end == t.c_str() || *end != '\0' || !std::isfinite(num)) {
          error = "not a number";
          return false;
        }
      }
      char text[64];
      std::snprintf(text, sizeof text, "%.*f", d.decimals, num);
      if (std::strlen(text) > d.length) {
        error = "too wide for " + std::to_string(d.length) + " digits";
        return false;
      }
      if (d.decimals > 0) {
        std::memcpy(slot, &num, sizeof num);
      } else {
        if (std::floor(num) != num || std::fabs(num) > 2147483647.0) {
          error = "not a whole number";
          return false;
        }
        int32_t i = static_cast<int32_t>(num);
        std::memcpy(slot, &i, sizeof i);
      }
      return true;
    }
    case 'L': {
      std::string t = Trim(v);
      for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (t == "T" || t == "Y" || t == "TRUE" || t == "1") {
        slot[0] = 1;
      } else if (t.empty() || t == "F" || t == "N" || t == "FALSE" || t == "0") {
        slot[0] = 0;
      } else {
        error = "not a logical value (T/F)";
        return false;
      }
      return true;
    }
    default:
      (void)f;
      return true;
  }
}

// A memo text of a CSV value cut into its lines (LF or CR LF); a line end at the end of
// the text ends the last line, as dump gives it. False when a line is longer than a
// memo line can be.
bool MemoLines(const std::string& text, std::vector<std::string>& lines) {
  lines.clear();
  std::string memo = text;
  if (!memo.empty() && memo.back() == '\n') memo.pop_back();
  if (!memo.empty() && memo.back() == '\r' && memo.size() < text.size()) memo.pop_back();
  size_t start = 0;
  while (start <= memo.size() && !memo.empty()) {
    size_t nl = memo.find('\n', start);
    std::string line = memo.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMemoLineMax) return false;
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return true;
}

}  // namespace

int ImportCommand(const std::string& name, const std::string& csv_name) {
  std::string text;
  if (!ReadWholeFile(csv_name, text)) return Problem(csv_name + ": cannot read");
  std::vector<std::vector<std::string>> rows;
  std::string error;
  if (!ParseCsv(text, rows, error)) return Problem(csv_name + ": " + error);
  if (rows.empty()) return Problem(csv_name + ": no header row");
  if (!OpenTable(name)) return kProblem;
  WorkArea* a = CurrentArea();
  const DbfTable& t = a->table;
  std::vector<uint8_t> column_field;
  for (const std::string& h : rows[0]) {
    uint8_t f = FieldNo(Trim(h));
    if (f == 0) return Problem(csv_name + ": column \"" + h + "\" is not a field of " + name);
    column_field.push_back(f);
  }
  // Check every row first: a bad file appends nothing.
  struct Row {
    std::vector<uint8_t> buffer;
    std::vector<std::pair<uint8_t, std::vector<std::string>>> memos;  // lines of each memo
  };
  std::vector<Row> ready;
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    if (row.size() == 1 && row[0].empty()) continue;  // blank line
    auto where = [&](size_t c) {
      return csv_name + ": record " + std::to_string(r) +
             (c < rows[0].size() ? ", " + rows[0][c] : "");
    };
    if (row.size() != column_field.size())
      return Problem(where(SIZE_MAX) + ": " + std::to_string(row.size()) + " values for " +
                     std::to_string(column_field.size()) + " columns");
    ClearRecord();
    Row out;
    for (size_t c = 0; c < row.size(); ++c) {
      uint8_t f = column_field[c];
      const FieldDescriptor& d = t.fields[f - 1];
      if (d.type == 'M') {
        std::string cp;
        if (!Utf8ToCp437(row[c], cp))
          return Problem(where(c) + ": characters that code page 437 lacks");
        std::vector<std::string> lines;
        if (!MemoLines(cp, lines))
          return Problem(where(c) + ": a memo line is longer than 255 characters");
        out.memos.emplace_back(f, std::move(lines));
        continue;
      }
      if (!StoreValue(f, d, row[c], static_cast<uint8_t*>(FieldAddress(f)), error))
        return Problem(where(c) + ": " + error);
    }
    out.buffer.assign(a->buffer, a->buffer + a->buffer_size);
    ready.push_back(std::move(out));
  }
  for (Row& row : ready) {
    std::copy(row.buffer.begin(), row.buffer.end(), a->buffer);
    for (auto& [f, lines] : row.memos) {
      MemoBuffer mb;
      mb.max_lines = SIZE_MAX;
      mb.lines = std::move(lines);
      int32_t block = mb.lines.empty() ? 0 : WriteMemo(mb);
      if (ErrorCode() != 0) return Problem(name + ": " + Engine());
      std::memcpy(FieldAddress(f), &block, sizeof block);
    }
    Append();
    if (ErrorCode() != 0) return Problem(name + ": " + Engine());
  }
  CloseDatabases();
  if (ErrorCode() != 0) return Problem(name + ": " + Engine());
  return kOk;
}

}  // namespace qv::tool
