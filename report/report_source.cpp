/*
 * Reads the text source of a report form line by line into a ReportDefinition. ParseReportSource
 * trims each line and splits it at the first equals sign, and small helpers strip quotes and check
 * numbers and flags. The pointer to the newest column acts as the parser's mode: while it is null
 * a key belongs to the form, and from the first [column] line on, keys belong to columns. The
 * first bad line ends the parse with its number in the error text.
 */
#include "report/report_source.h"

#include <cctype>
#include <sstream>

namespace qv {
namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Drops one outer pair of quotes and keeps what is between, inner quotes and blanks included. The
// size check stops a lone quote from serving as both ends.
std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

// Takes digits only, so a sign or an empty value fails, and out is written only on success. Three
// digits keep n within 999, and the test against max comes before the narrowing: with max 255,
// "255" passes, "256" fails and "0012" fails for its length.
bool ParseNumber(const std::string& v, int max, uint8_t& out) {
  if (v.empty() || v.size() > 3) return false;
  int n = 0;
  for (char c : v) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    n = n * 10 + (c - '0');
  }
  if (n > max) return false;
  out = static_cast<uint8_t>(n);
  return true;
}

bool ParseFlag(const std::string& v, bool& out) {
  if (v == "yes") return out = true, true;
  if (v == "no") return out = false, true;
  return false;
}

}  // namespace

bool ParseReportSource(const std::string& text, ReportDefinition& out, std::string& error) {
  // Settings the text leaves out keep their defaults. After a failure out holds what was read up
  // to the bad line.
  out = ReportDefinition{};
  std::istringstream in(text);
  std::string line;
  int lineno = 0;
  ReportColumn* col = nullptr;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineno) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineno;
    std::string t = Trim(line);
    // A # counts only at the start of the trimmed line; further on it is part of the value.
    if (t.empty() || t[0] == '#') continue;
    if (t == "[column]") {
      if (out.columns.size() >= kReportMaxColumns) return fail("more than 128 columns");
      out.columns.emplace_back();
      // Growing the vector can move its elements, so the pointer is taken again after each append.
      col = &out.columns.back();
      continue;
    }
    // The first = splits the line, so a value may contain more of them: heading = A=B gives the
    // value A=B.
    size_t eq = t.find('=');
    if (eq == std::string::npos) return fail("expected key = value");
    std::string key = Trim(t.substr(0, eq));
    std::string raw = Trim(t.substr(eq + 1));
    // Trimming comes before unquoting, so blanks inside the quotes survive.
    std::string val = Unquote(raw);
    bool ok = true;
    if (col) {
      if (key == "field") {
        col->field_name = val;
        // An empty name gives flag 0, which marks a blank column.
        col->field_flag = val.empty() ? 0 : 1;
        ok = val.size() <= 10;
      } else if (key == "heading") {
        col->heading = val;
        ok = val.size() <= 132;
      } else if (key == "codes_before") {
        col->codes_before = val;
        ok = val.size() <= 80;
      } else if (key == "codes_after") {
        col->codes_after = val;
        ok = val.size() <= 80;
      } else if (key == "width") {
        ok = ParseNumber(val, 255, col->width);
      } else if (key == "decimals") {
        ok = ParseNumber(val, 255, col->decimals);
      } else if (key == "gap") {
        ok = ParseNumber(val, 255, col->gap);
      } else if (key == "thousands") {
        ok = ParseFlag(val, col->thousands);
      } else if (key == "blank_when_zero") {
        ok = ParseFlag(val, col->blank_when_zero);
      } else if (key == "total") {
        ok = ParseFlag(val, col->total);
      } else {
        return fail("unknown column key '" + key + "'");
      }
    } else {
      if (key == "signature") {
        out.signature = val;
        ok = val == kReportSignature280 || val == kReportSignature250;
      } else if (key == "title") {
        out.title = val;
        ok = val.size() <= 255;
      } else if (key == "page_codes_1") {
        out.page_codes1 = val;
        ok = val.size() <= 255;
      } else if (key == "page_codes_2") {
        out.page_codes2 = val;
        ok = val.size() <= 255;
      } else if (key == "page_width") {
        ok = ParseNumber(val, 255, out.page_width);
      } else if (key == "left_margin") {
        ok = ParseNumber(val, 255, out.left_margin);
      } else if (key == "right_margin") {
        ok = ParseNumber(val, 255, out.right_margin);
      } else if (key == "top_margin") {
        ok = ParseNumber(val, 255, out.top_margin);
      } else if (key == "bottom_margin") {
        ok = ParseNumber(val, 255, out.bottom_margin);
      } else if (key == "page_length") {
        ok = ParseNumber(val, 255, out.page_length);
      } else if (key == "double_spacing") {
        ok = ParseFlag(val, out.double_spacing);
      } else if (key == "eject_before") {
        ok = ParseFlag(val, out.eject_before);
      } else if (key == "eject_after") {
        ok = ParseFlag(val, out.eject_after);
      } else if (key == "plain") {
        ok = ParseFlag(val, out.plain);
      } else if (key == "underline") {
        ok = val.size() == 1;
        // Stored only when ok, because val[0] needs the one character just checked.
        if (ok) out.underline = static_cast<uint8_t>(val[0]);
      } else if (key == "group") {
        out.group_field = val;
        ok = val.size() <= 10;
      } else if (key == "group_heading") {
        out.group_heading = val;
        ok = val.size() <= 255;
      } else if (key == "summary_only") {
        ok = ParseFlag(val, out.summary_only);
      } else if (key == "group_eject") {
        ok = ParseFlag(val, out.group_eject);
      } else if (key == "subgroup") {
        out.subgroup_field = val;
        ok = val.size() <= 10;
      } else if (key == "subgroup_heading") {
        out.subgroup_heading = val;
        ok = val.size() <= 255;
      } else {
        return fail("unknown key '" + key + "'");
      }
    }
    if (!ok) return fail("bad value for '" + key + "'");
  }
  // Set only on success; until then column_count keeps its default.
  out.column_count = static_cast<uint16_t>(out.columns.size());
  return true;
}

}  // namespace qv
