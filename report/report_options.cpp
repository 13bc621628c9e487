/*
 * Turns the option text of a report command into ReportOptions. The text is normalised first, its
 * first word becomes the form name, and the rest is searched for one keyword after another. The
 * Take helpers erase what they recognise, so the order of the calls decides how overlapping text
 * is read; words left at the end are ignored. The result is 0, or an error code with its message
 * in error.
 */
#include "report/report_options.h"

#include <algorithm>
#include <cctype>

#include "platform/dos_names.h"
#include "table/work_areas.h"

namespace qv {
namespace {

// Takes KEYWORD="value" out of the text: the value runs from the opening quote to the
// next quote; a missing closing quote gives an empty value (and drops the rest).
bool TakeQuoted(std::string& text, const std::string& keyword, std::string& value) {
  size_t at = text.find(keyword + "=");
  if (at == std::string::npos) return false;
  size_t start = at + keyword.size() + 1;
  size_t end = start;
  value.clear();
  if (start < text.size() && text[start] == '"') {
    size_t close = text.find('"', start + 1);
    if (close == std::string::npos) {
      end = text.size();
    } else {
      value = text.substr(start + 1, close - start - 1);
      end = close + 1;
    }
  } else {
    // An unquoted value is accepted too and ends at the next blank.
    end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    value = text.substr(start, end - start);
  }
  text.erase(at, end - at);
  return true;
}

bool TakeWord(std::string& text, const std::string& word) {
  // A keyword counts only as a whole word.
  size_t at = 0;
  while ((at = text.find(word, at)) != std::string::npos) {
    bool left = at == 0 || text[at - 1] == ' ';
    size_t end = at + word.size();
    // For "TO PRINT" the text "TO PRINTER" fails here because an E follows, and the search goes on
    // behind it. Only the first whole-word match is erased.
    bool right = end >= text.size() || text[end] == ' ' || text[end] == '=';
    if (left && right) {
      text.erase(at, word.size());
      return true;
    }
    at = end;
  }
  return false;
}

// VALUE after KEYWORD= up to the next blank.
bool TakeValue(std::string& text, const std::string& keyword, std::string& value) {
  size_t at = text.find(keyword + "=");
  if (at == std::string::npos) return false;
  size_t start = at + keyword.size() + 1;
  size_t end = text.find(' ', start);
  if (end == std::string::npos) end = text.size();
  value = text.substr(start, end - start);
  text.erase(at, end - at);
  return true;
}

// Reads leading digits only: "12A" gives 12, "" and "-3" give 0. The cap is tested after each
// digit, so v cannot overflow.
int ToInt(const std::string& s) {
  long v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    v = v * 10 + (c - '0');
    if (v > 32767) return 32767;
  }
  return static_cast<int>(v);
}

}  // namespace

std::string NormaliseReportOptions(const std::string& text) {
  std::string s = text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::string r;
  for (char c : s) {
    if (c == ' ' && !r.empty() && r.back() == ' ') continue;
    r.push_back(c);
  }
  std::string t;
  for (size_t i = 0; i < r.size(); ++i) {
    // Blank runs are already single, so one character of look-ahead is enough: "PAGE = 5" becomes
    // "PAGE=5", the form that the keyword searches expect.
    if (r[i] == ' ' && ((i + 1 < r.size() && r[i + 1] == '=') || (!t.empty() && t.back() == '=')))
      continue;
    t.push_back(r[i]);
  }
  bool quoted = false;
  for (char& c : t) {
    if (c == '"') quoted = !quoted;
    if (!quoted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return t;
}

int ParseReportOptions(const std::string& text, ReportOptions& out, std::string& error) {
  out = ReportOptions{};
  std::string t = NormaliseReportOptions(text);
  size_t first = t.find_first_not_of(' ');
  if (first == std::string::npos) {
    error = "RPT file not specified. (ReportForm)";
    return 220;
  }
  t = t.substr(first);
  size_t sp = t.find(' ');
  out.form = DefaultExt(t.substr(0, sp), "RPT");
  std::string rest = sp == std::string::npos ? "" : t.substr(sp);
  // Quoted values go first; otherwise HEADING="DUE TO PRINT COSTS" would switch on printing.
  TakeQuoted(rest, "MESSAGE", out.message);
  TakeQuoted(rest, "HEADING", out.heading);
  TakeQuoted(rest, "PRECODE", out.precode);
  TakeQuoted(rest, "POSTCODE", out.postcode);
  out.blink = TakeWord(rest, "BLINK");
  std::string v;
  if (TakeValue(rest, "PRINTER", v)) {
    // The port is counted from zero: LPT2 gives 1, and a value outside LPT1 to LPT4 falls back to
    // 0.
    out.printer = (v.size() == 4 && v.compare(0, 3, "LPT") == 0 && v[3] >= '1' && v[3] <= '4')
                      ? v[3] - '1'
                      : 0;
  }
  out.to_print = TakeWord(rest, "TO PRINT");
  out.to_screen = TakeWord(rest, "TO SCREEN");
  size_t tf = rest.find("TO FILE ");
  if (tf != std::string::npos) {
    out.to_file = true;
    size_t start = tf + 8;
    size_t end = rest.find(' ', start);
    if (end == std::string::npos) end = rest.size();
    std::string name = rest.substr(start, end - start);
    // Erasing the name along with the keyword keeps a file called APPEND or CONNECT from being
    // read as that option below.
    rest.erase(tf, end - tf);
    out.file = DefaultExt(name, "TXT");
    // The check looks at the file that will be written. A folder of that name is no
    // bad name but a file that cannot be created, which the file error window reports.
    if (!ValidFileName(out.file) && !dos::DirectoryExists(out.file)) {
      error = name + " not a valid DOS filename (ReportForm)";
      return 220;
    }
  }
  out.connect = TakeWord(rest, "CONNECT");
  // PAGE=0 or a value without leading digits becomes 1.
  if (TakeValue(rest, "PAGE", v)) out.page = std::max(1, ToInt(v));
  if (TakeValue(rest, "COPIES", v)) out.copies = std::max(1, ToInt(v));
  out.append = TakeWord(rest, "APPEND");
  // The screen is the default only when neither printer nor file was chosen, so this must follow
  // both searches.
  if (!out.to_print && !out.to_file) out.to_screen = true;
  return 0;
}

}  // namespace qv
