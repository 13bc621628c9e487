#include "tools/tool/check_command.h"

#include <cctype>
#include <cstdio>

#include "platform/dos_names.h"
#include "table/file_replace.h"
#include "table/work_areas.h"
#include "tools/tool/check_findings.h"
#include "tools/tool/index_check.h"
#include "tools/tool/memo_check.h"
#include "tools/tool/table_check.h"
#include "tools/tool/text_codec.h"
#include "tools/tool/tool_files.h"

namespace qv::tool {
namespace {

bool IsIndexName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".IND";
}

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
        f.field.empty() ? "null" : JsonString(f.field).c_str(),
        JsonString(Cp437ToUtf8(f.found)).c_str(), JsonString(f.what).c_str(),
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

void CheckIndex(const std::string& name, int64_t records, const std::string& table, Findings& out) {
  std::string bytes;
  if (!ReadWholeFile(name, bytes)) {
    out.push_back(Finding{name, 0, "", "", "cannot be read", false});
    return;
  }
  CheckIndexBytes(name, bytes, records, table, out);
}

}  // namespace

int RunCheck(const std::vector<std::string>& args, bool json) {
  Findings found;
  std::vector<std::string> files;
  size_t first_index = 0;
  int64_t records = -1;
  std::string table;
  if (!IsIndexName(args[0])) {
    table = DefaultExt(args[0], "DBF");
    files.push_back(table);
    first_index = 1;
    std::string bytes;
    if (!ReadWholeFile(table, bytes)) {
      found.push_back(Finding{table, 0, "", "", "cannot be read", false});
    } else {
      TableFacts facts;
      const std::string intent = ForceExt(table, kIntentExt);
      if (dos::FileExists(intent))
        found.push_back(Finding{table, 0, "", "",
                                "a replacement of its files was left half done (" + intent +
                                    "): open the table once for writing to finish it",
                                false});
      CheckTableBytes(table, bytes, found, facts);
      if (bytes.size() >= 32) records = facts.record_count;
      if (facts.readable && facts.has_memo) {
        const std::string memo = ForceExt(table, "DBT");
        files.push_back(memo);
        std::string memo_bytes;
        if (!ReadWholeFile(memo, memo_bytes))
          found.push_back(Finding{memo, 0, "", "", "cannot be read", false});
        else
          CheckMemoBytes(memo, memo_bytes, facts.links, found);
      }
    }
  }
  for (size_t i = first_index; i < args.size(); ++i) {
    files.push_back(args[i]);
    CheckIndex(args[i], records, table, found);
  }
  size_t problems = 0, warnings = 0;
  for (const Finding& f : found) {
    Print(f, json);
    (f.warning ? warnings : problems)++;
  }
  std::string names;
  for (const std::string& f : files) names += (names.empty() ? "" : ", ") + f;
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
