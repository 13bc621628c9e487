// quilvara-tool: a command-line companion for the catalogue's table files.
//
//   info TABLE                  header and fields
//   dump [--json] TABLE         records as CSV (fields only) or one JSON object a line
//   create TABLE FIELDSPEC      a new empty table (and its memo file)
//   import TABLE FILE.csv       appends the CSV's records (memo texts included)
//   view TABLE [INDEX.IND KEY]  a read-only browse of the table in the terminal
//   check [--json] FILE...      damage in a table, its memo file and index files
//
// Texts in tables are code page 437; the tool reads and writes UTF-8. Every problem
// is reported on stderr with the file it concerns, and the exit status is not 0.
//
// Commands that write take the same locks as the catalogue: a table, memo file or
// index held by another program (the catalogue running on it, say) is not touched and
// the command ends with status 1, naming the file. Commands that only read open the
// files for reading, which is never refused; they hold a shared lock where no writer
// has one, so the catalogue does not start writing in the middle of a dump.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/wall_clock.h"
#include "table/country.h"
#include "table/dates.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/in_use.h"
#include "table/memo.h"
#include "table/memo_file.h"
#include "table/navigation.h"
#include "table/peek_poke.h"
#include "table/table_init.h"
#include "table/work_areas.h"
#include "tools/tool/check_command.h"
#include "tools/tool/exact_values.h"
#include "tools/tool/init_command.h"
#include "tools/tool/pack_command.h"
#include "tools/tool/table_create.h"
#include "tools/tool/text_codec.h"
#include "tools/tool/tool_files.h"
#include "tools/tool/view_command.h"

namespace qv::tool {
namespace {

constexpr int kOk = 0, kProblem = 1, kUsage = 2;

const char* kHelp =
    "usage: quilvara-tool COMMAND ...\n"
    "\n"
    "  info TABLE                 show the header and the fields of a table\n"
    "  dump [--json] TABLE        print every record, deleted ones too: CSV with a\n"
    "                             header row of field names, or with --json one\n"
    "                             object a line (with the deletion flag):\n"
    "                             {\"recno\": 1, \"deleted\": false, \"fields\": {...}}\n"
    "  create TABLE FIELDSPEC     make a new empty table (and its memo file)\n"
    "  import TABLE FILE.csv      append the records of a CSV file whose header row\n"
    "                             names fields of the table\n"
    "  view TABLE [INDEX.IND KEY]\n"
    "                             browse the table read-only in the terminal, every\n"
    "                             field a column; F10 menu: Goto, Search, Continue,\n"
    "                             and Find with an index and the key it was built on\n"
    "                             (fields joined by +, each NAME or UPPER(NAME),\n"
    "                             RECNO() for the record number in 6 characters);\n"
    "                             F2 or Ctrl-Home on a memo shows it read-only.\n"
    "                             Nothing is ever written: read-only files can be\n"
    "                             viewed\n"
    "  check [--json] TABLE [INDEX.IND ...]\n"
    "  check [--json] INDEX.IND ...\n"
    "                             look for damage, writing nothing: the table's\n"
    "                             header and every value (deletion flags, numbers,\n"
    "                             dates, logicals; characters the code page lacks\n"
    "                             as warnings), its memo file (header, links, end\n"
    "                             marks) and each index (size, tree links, key\n"
    "                             order, record numbers, record count against the\n"
    "                             table). One line a finding on stdout with the\n"
    "                             record, field and bytes found (--json: one object\n"
    "                             a line), then a summary line: \"ok\" or the number\n"
    "                             of problems; status 1 when there are problems\n"
    "  init [DIR]                 make a new, empty catalogue in DIR (default: here)\n"
    "  pack TABLE                 remove deleted records and compact the memo file\n"
    "\n"
    "FIELDSPEC lists the fields, separated by commas, each NAME:TYPE[:LENGTH[:DECIMALS]]:\n"
    "  C character (length 1-254), N or F number (length 1-20, decimals),\n"
    "  D date (8), L logical (1), M memo (10).\n"
    "  Example: \"TITLE:C:40,QTY:N:3,COST:N:8:2,BOUGHT:D,OK:L,COMMENTS:M\"\n"
    "\n"
    "CSV and JSON values: characters as UTF-8 without trailing blanks, dates as\n"
    "YYYYMMDD (import also takes YYYY-MM-DD; empty for no date), numbers exactly as\n"
    "stored, all their digits and any exponent (JSON: null for a blank or unreadable\n"
    "number; an empty number is imported as 0),\n"
    "logicals as T/F (import also takes Y/N, true/false, 1/0), memo texts whole, each\n"
    "line ended by a line feed. TABLE may be given without its .DBF extension.\n"
    "info, dump, check and view open every file read-only.\n"
    "\n"
    "Exit status: 0 done, 1 a problem (reported on stderr), 2 wrong usage.\n";

int Problem(const std::string& what) {
  std::fprintf(stderr, "quilvara-tool: %s\n", what.c_str());
  return kProblem;
}

std::string Engine() {
  const FileInUse& held = LastFileInUse();
  if (ErrorCode() == 214 && !held.file.empty())
    return InUseText(BaseFileName(held.file), held.pid, " ") + " Nothing was changed.";
  return ErrorText().empty() ? ErrorMessage(ErrorCode()) : ErrorText();
}

// The problem of a file that could not be created or written.
std::string WriteProblem(const std::string& name, int rc) {
  if (rc == dos::kSharingViolation)
    return InUseText(name, dos::LockHolder(name), " ") + " Nothing was changed.";
  return name + ": cannot write: " + ErrorMessage(rc);
}

std::string TrimRight(const std::string& s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : s.substr(0, e + 1);
}
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : TrimRight(s.substr(a));
}

// Opens the table in area 1 with the engine; false after printing the reason.
bool OpenTable(const std::string& name) {
  Select(1);
  USE(name);
  if (ErrorCode() != 0) {
    Problem(name + ": " + Engine());
    return false;
  }
  return true;
}

// ---- values ----

int32_t MemoBlock(const std::string& raw) {
  std::string t = Trim(raw);
  return t.empty() ? 0 : std::atoi(t.c_str());
}

// ---- commands ----

int Info(const std::string& name) {
  DbfTable t;
  OpenDbf(t, name);
  if (ErrorCode() != 0) return Problem(name + ": " + Engine());
  std::printf("file:           %s\n", t.file_name.c_str());
  std::printf("version:        0x%02X%s\n", t.header[0], t.has_memo ? " (memo fields)" : "");
  // Month and day follow the year byte, or the count in the older layout.
  const int month = t.IsOldLayout() ? t.header[3] : t.header[2];
  const int day = t.IsOldLayout() ? t.header[4] : t.header[3];
  std::printf("last update:    %04d-%02d-%02d\n", LastUpdateFullYear(t), month, day);
  std::printf("records:        %d\n", t.record_count);
  std::printf("header length:  %u\n", t.header_length);
  std::printf("record length:  %u\n", t.record_length);
  std::printf("record buffer:  %d bytes\n", NativeRecordSize(t));
  std::printf("fields:         %u\n", t.field_count);
  std::printf("  %-3s %-10s %-4s %5s %4s %6s\n", "#", "NAME", "TYPE", "LEN", "DEC", "OFFSET");
  for (size_t i = 0; i < t.fields.size(); ++i) {
    const FieldDescriptor& f = t.fields[i];
    std::printf("  %-3zu %-10s %-4c %5u %4u %6u\n", i + 1, f.name.c_str(), f.type, f.length,
                f.decimals, f.offset);
  }
  CloseDbf(t);
  return kOk;
}

int Dump(const std::string& name, bool json) {
  if (!OpenTable(name)) return kProblem;
  WorkArea* a = CurrentArea();
  const DbfTable& t = a->table;
  if (t.has_memo && !MemoOpen()) return Problem(name + ": the memo file is not open");
  // Memo texts are read from the file's bytes as stored, not through the memo unit's
  // line buffer, which cuts long lines and drops the last line end.
  const std::string memo_name = t.has_memo ? MemoFileName() : "";
  std::string memo_bytes;
  if (t.has_memo && !ReadWholeFile(memo_name, memo_bytes))
    return Problem(memo_name + ": cannot read");
  if (!json) {
    std::string head;
    for (size_t i = 0; i < t.fields.size(); ++i) head += (i ? "," : "") + t.fields[i].name;
    std::printf("%s\n", head.c_str());
  }
  int status = kOk;
  for (int32_t r = 1; r <= t.record_count; ++r) {
    std::string flag = Peek(0, r);
    if (ErrorCode() != 0) return Problem(name + ": " + Engine());
    std::string line = json ? "{\"recno\": " + std::to_string(r) +
                                  ", \"deleted\": " + (flag == "*" ? "true" : "false") +
                                  ", \"fields\": {"
                            : "";
    for (uint8_t f = 1; f <= t.field_count; ++f) {
      const FieldDescriptor& d = t.fields[f - 1];
      std::string raw = Peek(f, r);
      std::string value;  // UTF-8 text for CSV, a JSON value for JSON
      switch (d.type) {
        case 'N':
        case 'F':
          value = json ? JsonNumberText(raw) : Trim(raw);
          break;
        case 'L': {
          char c = raw.empty() ? ' ' : raw[0];
          bool yes = std::strchr("TtYy", c) != nullptr, no = std::strchr("FfNn", c) != nullptr;
          value = json ? (yes ? "true" : no ? "false" : "null") : (yes ? "T" : no ? "F" : "");
          break;
        }
        case 'D':
          value = Trim(raw);
          if (json) value = JsonString(value);
          break;
        case 'M': {
          std::string text;
          const int32_t block = MemoBlock(raw);
          if (block > 0 && !MemoTextAt(memo_bytes, static_cast<uint64_t>(block), text)) {
            Problem(name + ": record " + std::to_string(r) + ", " + d.name + ": memo block " +
                    std::to_string(block) + " lies beyond the end of " + memo_name);
            status = kProblem;
          }
          text = Cp437ToUtf8(text);
          value = json ? JsonString(text) : CsvField(text);
          break;
        }
        default: {
          std::string text = Cp437ToUtf8(TrimRight(raw));
          value = json ? JsonString(text) : CsvField(text);
        }
      }
      if (json)
        line += (f > 1 ? ", " : "") + JsonString(d.name) + ": " + value;
      else
        line += (f > 1 ? "," : "") + value;
    }
    if (json) line += "}}";
    std::printf("%s\n", line.c_str());
  }
  CloseDatabases();
  return status;
}

int Create(const std::string& name_in, const std::string& spec) {
  std::vector<FieldDescriptor> fields;
  std::string error;
  if (!ParseFieldSpec(spec, fields, error)) return Problem(error);
  std::string name = DefaultExt(name_in, "DBF");
  if (dos::FileExists(name)) return Problem(name + ": already exists; not replaced");
  bool memo = false;
  for (const FieldDescriptor& f : fields) memo = memo || f.type == 'M';
  std::string memo_name = ForceExt(name, "DBT");
  if (memo && dos::FileExists(memo_name)) return Problem(memo_name + ": already exists");
  pc::DateTime now = pc::Now();
  std::string bytes = NewTableBytes(fields, now.year, now.month, now.day);
  dos::Handle h;
  int rc = dos::Create(name, h);
  uint32_t written = 0;
  if (rc == 0) rc = dos::WriteAt(h, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
  if (rc == 0 && written < bytes.size()) rc = 101;
  if (h != dos::kNoHandle) dos::Close(h);
  if (rc != 0) return Problem(WriteProblem(name, rc));
  if (memo) {
    rc = dos::Create(memo_name, h);
    if (rc == 0) rc = WriteEmptyMemoFile(h);
    if (h != dos::kNoHandle) dos::Close(h);
    if (rc != 0) return Problem(WriteProblem(memo_name, rc));
  }
  return kOk;
}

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

int Import(const std::string& name, const std::string& csv_name) {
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

}  // namespace
}  // namespace qv::tool

int main(int argc, char** argv) {
  using namespace qv::tool;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kHelp, args.empty() ? stderr : stdout);
    return args.empty() ? kUsage : kOk;
  }
  // No screen: the headless backend answers the clock, set to today so that the
  // headers written carry the real date.
  qv::headless::Install();
  qv::headless::SetNow(qv::pc::WallClockNow());
  qv::InitTableKit();
  qv::InitMemo();
  qv::CenturyOn();
  qv::FatalErrorsOff();
  const std::string& cmd = args[0];
  // Commands that only read are never refused because of a writer.
  if (cmd == "info" || cmd == "dump" || cmd == "check" || cmd == "view")
    qv::SetTableOpenMode(qv::dos::OpenMode::kReadOnly);
  auto usage = [](const char* what) {
    std::fprintf(stderr, "usage: quilvara-tool %s  (see quilvara-tool --help)\n", what);
    return kUsage;
  };
  if (cmd == "info") return args.size() == 2 ? Info(args[1]) : usage("info TABLE");
  if (cmd == "dump") {
    if (args.size() == 2) return Dump(args[1], false);
    if (args.size() == 3 && args[1] == "--json") return Dump(args[2], true);
    return usage("dump [--json] TABLE");
  }
  if (cmd == "create")
    return args.size() == 3 ? Create(args[1], args[2]) : usage("create TABLE FIELDSPEC");
  if (cmd == "import")
    return args.size() == 3 ? Import(args[1], args[2]) : usage("import TABLE FILE.csv");
  if (cmd == "check") {
    const bool json = args.size() > 1 && args[1] == "--json";
    std::vector<std::string> files(args.begin() + (json ? 2 : 1), args.end());
    return files.empty() ? usage("check [--json] TABLE [INDEX.IND ...] | INDEX.IND ...")
                         : RunCheck(files, json);
  }
  if (cmd == "init")
    return args.size() <= 2 ? InitCatalogue(args.size() == 2 ? args[1] : "") : usage("init [DIR]");
  if (cmd == "pack") return args.size() == 2 ? PackCommand(args[1]) : usage("pack TABLE");
  if (cmd == "view") {
    if (args.size() == 2) return ViewCommand(args[1], "", "");
    if (args.size() == 4) return ViewCommand(args[1], args[2], args[3]);
    return usage("view TABLE [INDEX.IND KEY]");
  }
  std::fprintf(stderr, "quilvara-tool: unknown command \"%s\" (see quilvara-tool --help)\n",
               cmd.c_str());
  return kUsage;
}
