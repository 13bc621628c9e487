#include "tools/tool/check_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "formats/code_pages.h"
#include "formats/table_header.h"
#include "platform/dos_names.h"
#include "table/file_replace.h"
#include "table/work_areas.h"
#include "tools/tool/check_findings.h"
#include "tools/tool/file_bytes.h"
#include "tools/tool/index_check.h"
#include "tools/tool/key_expression.h"
#include "tools/tool/memo_check.h"
#include "tools/tool/table_check.h"
#include "tools/tool/text_codec.h"
#include "tools/tool/tool_files.h"

namespace qv::tool {
namespace {

// Bytes found, readable on a terminal inside quotes: code page 437 as UTF-8, quotes and
// backslashes after a backslash, control bytes as \xHH.
std::string Shown(const std::string& bytes) {
  std::string quoted;
  for (char c : bytes) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return DisplayText(Cp437ToUtf8(quoted));
}

void Print(const Finding& f, bool json) {
  if (json) {
    std::printf(
        "{\"file\": %s, \"record\": %s, \"field\": %s, \"found\": %s, \"problem\": %s, "
        "\"severity\": \"%s\"}\n",
        JsonString(f.file).c_str(), f.record ? std::to_string(f.record).c_str() : "null",
        f.field.empty() ? "null" : JsonString(Cp437ToUtf8(f.field)).c_str(),
        JsonString(Cp437ToUtf8(f.found)).c_str(), JsonString(Cp437ToUtf8(f.what)).c_str(),
        f.warning ? "warning" : "problem");
    return;
  }
  std::string line = f.file + ": ";
  if (f.warning) line += "warning: ";
  if (f.record) line += "record " + std::to_string(f.record) + (f.field.empty() ? ": " : ", ");
  if (!f.field.empty()) line += f.field + ": ";
  line = DisplayText(line + f.what);
  if (!f.found.empty()) line += " (found \"" + Shown(f.found) + "\")";
  std::printf("%s\n", line.c_str());
}

std::string Plural(size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

void CantRead(const std::string& name, Findings& out) {
  const std::string what = NotRegularFile(name);
  out.Add(Finding{name, 0, "", "",
                  what.empty() ? "cannot be read" : "cannot be read: it is " + what, false});
}

// The memo file a table's header names ("" for none), from the header's bytes.
std::string MemoNameOf(const std::string& table, FileBytes& bytes) {
  const std::string first =
      bytes.Copy(0, static_cast<size_t>(std::min<uint64_t>(bytes.size(), 32)));
  const std::string head = bytes.Copy(
      0, static_cast<size_t>(std::min<uint64_t>(bytes.size(), formats::TableHeaderBytes(first))));
  formats::TableHeader h;
  formats::HeaderProblem problem;
  if (!formats::ParseTableHeader(head, h, problem) || h.memo == formats::MemoKind::kNone) return "";
  return ForceExt(table, formats::MemoExtension(h.memo));
}

// Opens the table and the memo file its header names as one pair: after both are open
// the names must still name the files held, or a writer (a pack) put new files in their
// places in between and one generation's table would be checked with the other's memo
// file; then both are opened again, a few times. False when the pair did not hold
// still; TABLE_OPEN false when the table could not be opened.
bool OpenPair(const std::string& table, FileBytes& bytes, std::string& memo, FileBytes& memo_bytes,
              bool& table_open) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    memo_bytes.Close();
    table_open = bytes.Open(table);
    if (!table_open) return true;
    memo = MemoNameOf(table, bytes);
    if (!memo.empty()) memo_bytes.Open(memo);
    // A memo file that would not open must not have come since.
    const bool memo_held = memo.empty() || (memo_bytes.is_open() ? memo_bytes.StillNamed(memo)
                                                                 : !dos::FileExists(memo));
    if (bytes.StillNamed(table) && memo_held) return true;
  }
  return false;
}

// The table and its memo file, opened as one pair.
void CheckTableFiles(const std::string& table, FileBytes& bytes, TableFacts& facts,
                     const CodePageChoice& code_page, std::vector<std::string>& files,
                     Findings& out) {
  const std::string intent = ForceExt(table, kIntentExt);
  if (dos::FileExists(intent))
    out.Add(Finding{table, 0, "", "",
                    "a replacement of its files was left half done (" + intent +
                        "): open the table once for writing to finish it",
                    false});
  std::string memo;
  FileBytes memo_bytes;
  bool table_open = false;
  if (!OpenPair(table, bytes, memo, memo_bytes, table_open)) {
    out.Add(Finding{table, 0, "", "",
                    "its files were replaced again and again while they were opened (a pack "
                    "under way?): check them again",
                    false});
    return;
  }
  if (!table_open) {
    CantRead(table, out);
    return;
  }
  CheckTable(table, bytes, out, facts, code_page);
  if (bytes.read_failed()) CantRead(table, out);
  if (!facts.readable || !facts.has_memo) return;
  files.push_back(memo);
  if (!memo_bytes.is_open()) {
    CantRead(memo, out);
    return;
  }
  CheckMemo(memo, memo_bytes, facts, bytes, out);
}

// The code page choice for TABLE: the user's name, and the .CPG file beside it.
CodePageChoice ChoiceFor(const std::string& table, const std::string& encoding) {
  CodePageChoice c;
  c.user = encoding;
  const std::string cpg = ForceExt(table, "CPG");
  FileBytes file;
  if (dos::FileExists(cpg) && file.Open(cpg)) {
    c.cpg_present = true;
    c.cpg_text = file.Copy(0, static_cast<size_t>(std::min<uint64_t>(file.size(), 256)));
  }
  return c;
}

}  // namespace

int RunCheck(const std::vector<std::string>& args, bool json, const std::string& key,
             const std::string& encoding) {
  formats::CodePage named;
  if (!encoding.empty() && !formats::CodePageFromName(encoding, named)) {
    std::fprintf(stderr, "quilvara-tool: --encoding %s names no code page known here\n",
                 DisplayText(encoding).c_str());
    return 1;
  }
  Findings found([json](const Finding& f) { Print(f, json); });
  std::vector<std::string> files;
  size_t first_index = 0;
  int64_t records = -1;
  std::string table;
  FileBytes table_bytes;
  TableFacts facts;
  KeyExpression expression;
  KeyCheck keys;
  // A memo file or report form is not taken apart as a table or an index: it is named
  // as what it is.
  for (const std::string& name : args) {
    const FileKind kind = KindOfFile(name);
    if (kind == FileKind::kMemo || kind == FileKind::kReportForm) {
      const std::string shown = DisplayText(name);
      std::fprintf(stderr, "quilvara-tool: %s\n",
                   (kind == FileKind::kMemo
                        ? shown + " is a memo file; name its table (it is checked with it)"
                        : shown + " is a report form, not a table; check takes a table and its "
                                  "index files")
                       .c_str());
      return 1;
    }
  }
  const FileKind first = KindOfFile(args[0]);
  if (first == FileKind::kTable) {
    table = DefaultExt(args[0], "DBF");
    files.push_back(table);
    first_index = 1;
    CheckTableFiles(table, table_bytes, facts, ChoiceFor(table, encoding), files, found);
    if (table_bytes.size() >= 32) records = facts.record_count;
  }
  if (!key.empty()) {
    std::vector<KeyField> fields;
    for (const CheckedField& f : facts.fields)
      fields.push_back(KeyField{f.name, f.offset, f.length});
    std::string why;
    if (table.empty() || !facts.readable) {
      found.Add(Finding{table.empty() ? args[0] : table, 0, "", "",
                        "--key needs the table the index was built on, readable, before the index",
                        false});
    } else if (!expression.Parse(key, fields, table, why)) {
      found.Add(Finding{table, 0, "", key, "--key: " + why, false});
    } else {
      keys = KeyCheck{&expression, key, &table_bytes, &facts};
    }
  }
  for (size_t i = first_index; i < args.size(); ++i) {
    files.push_back(args[i]);
    FileBytes index;
    if (!index.Open(args[i])) {
      CantRead(args[i], found);
      continue;
    }
    CheckIndex(args[i], index, records, table, keys, found);
  }
  std::string names;
  for (const std::string& f : files) names += (names.empty() ? "" : ", ") + f;
  const size_t problems = found.problems(), warnings = found.warnings();
  std::string summary = problems ? Plural(problems, "problem") : "ok";
  if (warnings)
    summary += (problems ? ", " : " (") + Plural(warnings, "warning") + (problems ? "" : ")");
  if (json)
    std::printf("{\"summary\": %s, \"files\": %s, \"problems\": %zu, \"warnings\": %zu}\n",
                JsonString(summary).c_str(), JsonString(names).c_str(), problems, warnings);
  else
    std::printf("%s: %s\n", DisplayText(names).c_str(), summary.c_str());
  return problems ? 1 : 0;
}

}  // namespace qv::tool
