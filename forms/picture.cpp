/*
 * Converts between a field's variable and its text, and judges that text on the way.
 * BuiltInTemplate and ApplyPicture prepare the entry; DisplayText then formats the variable for
 * drawing, while EditText formats it for typing. CharTest filters each typed character, DateCheck
 * and TimeCheck complete and verify the text when a field is left, and StoreBack parses it into
 * the variable. Edit positions, template positions and text offsets are the same 0-based index, so
 * literals occupy a place in a stored text too. Date rules depend on the country settings at the
 * time of the call.
 */
#include "forms/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/pc.h"
#include "screen/text_helpers.h"
#include "table/country.h"
#include "table/dates.h"

namespace qv {

namespace {

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) ||
         (c >= 160 && c <= 167);
}

uint8_t AsciiLower(uint8_t c) {
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

bool IsCountryLetter(uint8_t c) {
  uint8_t f = static_cast<uint8_t>(FalseLetter()), t = static_cast<uint8_t>(TrueLetter());
  return c == f || c == t || c == AsciiLower(f) || c == AsciiLower(t);
}

// A negative width is taken as 0; cast to size_t unchanged it would ask for an enormous string.
std::string Fit(std::string s, int width) {
  s.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return s;
}

// A null pointer or a size other than T's gives zero. The bytes are copied because a slot in a
// record buffer need not be aligned for T.
template <typename T>
T Read(const GetVar& v) {
  T x{};
  if (v.ptr != nullptr && v.size == sizeof(T)) std::memcpy(&x, v.ptr, sizeof(T));
  return x;
}

// A variable of the wrong size is left untouched, which keeps a store from running past its end.
template <typename T>
void Write(const GetVar& v, T x) {
  if (v.ptr != nullptr && v.size == sizeof(T)) std::memcpy(v.ptr, &x, sizeof(T));
}

// The value of a numeric variable as a number (reals as they are).
double NumericValue(const GetEntry& g) {
  switch (g.type) {
    case kGetByte:
      return Read<uint8_t>(g.target);
    case kGetSignedByte:
      return Read<int8_t>(g.target);
    case kGetWord:
      return Read<uint16_t>(g.target);
    case kGetInteger:
      return Read<int16_t>(g.target);
    case kGetLong:
      return Read<int32_t>(g.target);
    case kGetReal:
      return Read<double>(g.target);
    default:
      return 0;
  }
}

// A numeric value right-aligned in `width` (reals with their decimals); the text may
// be longer than the width.
std::string NumberText(const GetEntry& g, int width) {
  if (g.type == kGetReal) {
    double v = Read<double>(g.target);
    // One star more than the width makes the callers see an overflow, the same way as for a number
    // that is too long.
    if (!std::isfinite(v)) return std::string(static_cast<size_t>(width) + 1, '*');
    return RealToStr(v, width, g.decimals);
  }
  return LongToStr(static_cast<int32_t>(NumericValue(g)), width);
}

std::string Stars(int width) {
  return std::string(static_cast<size_t>(std::max(width, 0)), '*');
}

// Trailing blanks are not starred, so "abc" in a buffer padded to 6 shows three stars and three
// blanks.
std::string Masked(const std::string& text, int width) {
  return Fit(Stars(static_cast<int>(RTrim(text).size())), width);
}

// Positions of year, month and day in a date text of the current format.
struct DateLayout {
  int year, month, day, year_len, length;
  char sep;
};

// Offsets count from 0 and follow the order of the format. Format 1 with the century is year
// first, as in 2024.03.15: year at 0, month at 5, day at 8, length 10. Format 0 puts the month
// first, the others the day.
DateLayout CurrentDateLayout() {
  int yl = CenturyShown() ? 4 : 2;
  int f = DateFormat();
  if (f == 1) return {0, yl + 1, yl + 4, yl, yl + 6, '.'};
  char sep = f == 3 ? '-' : (f >= 4 ? '.' : '/');
  if (f == 0) return {6, 0, 3, yl, yl + 6, sep};
  return {6, 3, 0, yl, yl + 6, sep};
}

std::string Piece(const std::string& s, int at, int len) {
  // substr throws when the start lies beyond the end, so a short text yields blanks here instead.
  if (at >= static_cast<int>(s.size())) return std::string(static_cast<size_t>(len), ' ');
  return Fit(s.substr(static_cast<size_t>(at), static_cast<size_t>(len)), len);
}

std::string NoBlanks(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

std::string ZeroPad2(std::string s) {
  while (s.size() < 2) s.insert(s.begin(), '0');
  return s;
}

std::string Compose(const DateLayout& l, const std::string& y, const std::string& m,
                    const std::string& d) {
  std::string out(static_cast<size_t>(l.length), ' ');
  auto put = [&](int at, const std::string& v) {
    for (size_t i = 0; i < v.size() && at + i < out.size(); ++i) out[at + i] = v[i];
  };
  put(l.year, y);
  put(l.month, m);
  put(l.day, d);
  // Separators sit after the first two pieces.
  int first_len = DateFormat() == 1 ? l.year_len : 2;
  // The middle piece has two characters, so the second separator is three further on: offsets 2
  // and 5, or 4 and 7 when a four-digit year leads.
  out[static_cast<size_t>(first_len)] = l.sep;
  out[static_cast<size_t>(first_len + 3)] = l.sep;
  return out;
}

}  // namespace

bool IsPlaceholder(uint8_t t) {
  // strchr also finds the terminating NUL, so without the test for 0 a missing template character
  // would count as a placeholder.
  return t != 0 && std::strchr("!#9ALXYax", t) != nullptr;
}

bool IsLiteralAt(const GetEntry& g, int i) {
  // A memo's "template" is the editor's option text, not a template.
  if (g.function_code == 'M' || !g.has_template || g.type == kGetMemo) return false;
  if (i < 0 || i >= static_cast<int>(g.tmpl.size())) return false;
  return !IsPlaceholder(static_cast<uint8_t>(g.tmpl[static_cast<size_t>(i)]));
}

// Literals replace what is under them and shift nothing: "12345678" with the template "99/99/99"
// becomes "12/45/78".
std::string PutLiterals(const GetEntry& g, std::string text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (IsLiteralAt(g, static_cast<int>(i))) text[i] = g.tmpl[i];
  return text;
}

bool IsLogicalChar(uint8_t c) {
  if (c != 0 && std::strchr("FNTYfnty", c) != nullptr) return true;
  return IsCountryLetter(c);
}
bool IsTrueChar(uint8_t c) {
  return c == 'T' || c == 'Y' || c == static_cast<uint8_t>(TrueLetter());
}
bool IsFalseChar(uint8_t c) {
  return c == ' ' || c == 'F' || c == 'N' || c == static_cast<uint8_t>(FalseLetter());
}

std::string BuiltInTemplate(uint8_t type, int width, int decimals) {
  bool century = CenturyShown();
  switch (type) {
    case kGetDate: {
      int f = DateFormat();
      if (f == 1) return century ? "9999.99.99" : "99.99.99";
      char sep = f == 3 ? '-' : ((f >= 4 && f != 7) ? '.' : '/');
      std::string t = century ? "99/99/9999" : "99/99/99";
      t[2] = t[5] = sep;
      return t;
    }
    case kGetTime:
      return width == 5 ? "99:99" : "99:99:99";
    case kGetReal: {
      std::string t(static_cast<size_t>(std::clamp(width, 0, 255)), '#');
      // Width 8 with 2 decimals gives 6, so the point goes to index 5: "#####.##".
      int at = width - decimals;  // 1-based position of the point
      if (decimals > 0 && at >= 1 && at <= static_cast<int>(t.size()))
        t[static_cast<size_t>(at - 1)] = DecimalPoint();
      return t;
    }
    default:
      return {};
  }
}

bool ApplyPicture(GetEntry& g, const std::string& picture) {
  std::string s = picture.substr(0, 255);
  // These types keep the template they have; of the picture only a leading H (time) or a second
  // character Z (real) counts.
  if (g.type == kGetDate || g.type == kGetTime || g.type == kGetReal) {
    if (g.type == kGetTime && !s.empty() && (s[0] == 'H' || s[0] == 'h')) g.decimals = 1;
    if (g.type == kGetReal && s.size() >= 2 && (s[1] == 'Z' || s[1] == 'z')) g.function_code = 'Z';
    return g.type == kGetReal && g.function_code == 'Z';
  }
  g.has_template = false;
  g.tmpl.clear();
  bool at = !s.empty() && s[0] == '@';
  if (at && s.size() >= 2 && (s[1] == 'M' || s[1] == 'm')) {
    s[1] = 'M';
    // Choices ends an entry only at a semicolon, so one is added to keep the last choice from
    // being lost.
    s = (RTrim(s) + ";").substr(0, 255);
  }
  if (at && s.size() <= 2)
    g.template_capacity = static_cast<uint16_t>(g.width + 1);
  else if (at)
    g.template_capacity = static_cast<uint16_t>(s.size() - 3 + 1);
  else
    g.template_capacity = static_cast<uint16_t>(s.size() + 1);

  if (g.type == kGetMemo) {
    g.has_template = true;
    g.tmpl = s;
    return false;
  }
  auto set_last = [&](size_t len) {
    g.last_col = std::min(g.field_col + static_cast<int>(len) - 1, kMaxFieldColumn);
  };
  if (at) {
    if (s.size() < 2) return false;  // a lone "@" names no function
    uint8_t code = static_cast<uint8_t>(s[1]);
    uint8_t up = UpCaseChar(code);
    // E, K, M, R and Z act on the field as a whole. Another code is repeated over the width as its
    // template, so "@!" in width 5 gives "!!!!!".
    if (std::strchr("EKMRZ", up) == nullptr || up == 0) {
      g.has_template = true;
      g.tmpl.assign(g.width, static_cast<char>(code));
    }
    g.function_code = code;
    if (up == 'R') g.required = true;
    // Text after the code and one separating character replaces that template: "@R 999-9999" makes
    // the field required and 8 columns wide.
    if (s.size() > 3) {
      g.has_template = true;
      g.tmpl = s.substr(3);
      if (code != 'M') set_last(g.tmpl.size());
    }
  } else if (!s.empty()) {
    g.has_template = true;
    g.tmpl = s;
    set_last(s.size());
  }
  return g.function_code == 'Z';
}

bool TextIsZero(uint8_t type, const std::string& text) {
  if (!IsNumericType(type)) return false;
  return StrToReal(text) == 0.0;
}

std::string DisplayText(const GetEntry& g) {
  int w = g.width;
  std::string text;
  switch (g.type) {
    case kGetLogical:
      text = std::string(1, Read<uint8_t>(g.target) == 0 ? FalseLetter() : TrueLetter());
      break;
    case kGetChar:
      text = std::string(1, Read<char>(g.target));
      break;
    case kGetMemo:
      text = Read<int32_t>(g.target) == 0 ? "memo" : "MEMO";
      break;
    case kGetDate:
    case kGetTime:
    case kGetString:
    case kGetDisplay:
    case kGetPassword: {
      text = VarText(g.target);
      int span = std::max<int>(w, g.has_template ? static_cast<int>(g.tmpl.size()) : 0);
      text = PutLiterals(g, Fit(text, span));
      text = Fit(text, w);
      break;
    }
    default:
      if (IsNumericType(g.type)) text = NumberText(g, w);
      break;
  }
  if (static_cast<int>(text.size()) > w) text = Stars(w);
  text = Fit(text, w);
  if (g.type == kGetPassword) text = Masked(text, w);
  // The star test keeps an overflowing number visible when its stars read as zero.
  if (g.function_code == 'Z' && IsNumericType(g.type) && TextIsZero(g.type, text) &&
      text.find('*') == std::string::npos)
    text = std::string(static_cast<size_t>(w), ' ');
  return text;
}

// Unlike DisplayText, this returns a password in the clear, because the result is what StoreBack
// later writes to the variable.
std::string EditText(const GetEntry& g) {
  int ew = g.EditWidth();
  if (IsNumericType(g.type)) {
    std::string text = NumberText(g, ew);
    if (static_cast<int>(text.size()) > ew) {
      text = Stars(ew);
      int at = g.width - g.decimals;
      if (g.type == kGetReal && g.decimals > 0 && at >= 1 && at <= ew)
        text[static_cast<size_t>(at - 1)] = DecimalPoint();
      return text;
    }
    if (g.function_code == 'Z' && TextIsZero(g.type, text)) text.assign(ew, ' ');
    return text;
  }
  switch (g.type) {
    case kGetLogical:
    case kGetChar:
    case kGetMemo: {
      GetEntry one = g;
      one.function_code = kNoFunction;
      return Fit(DisplayText(one), ew);
    }
    default: {
      std::string text = VarText(g.target);
      int span = std::max(ew, g.has_template ? static_cast<int>(g.tmpl.size()) : 0);
      return Fit(PutLiterals(g, Fit(text, span)), ew);
    }
  }
}

// The type's rule comes first and the template's second, and a character must pass both.
// Upper-casing happens only after that, so "b" under "!" returns "B".
int CharTest(const GetEntry& g, int pos, uint8_t c) {
  switch (g.type) {
    case kGetDisplay:
      return -1;
    case kGetLogical:
      if (!IsLogicalChar(c)) return -1;
      break;
    case kGetByte:
    case kGetWord:
      if (!IsDigit(c) && c != ' ') return -1;
      break;
    case kGetReal:
      if (!IsDigit(c) && c != ' ' && c != '-' && c != static_cast<uint8_t>(DecimalPoint()))
        return -1;
      break;
    case kGetInteger:
    case kGetSignedByte:
    case kGetLong:
      if (!IsDigit(c) && c != ' ' && c != '-') return -1;
      break;
    default:
      break;
  }
  uint8_t t = g.function_code == 'M' ? 0 : g.TemplateAt(pos);
  if (t != 0) {
    switch (t) {
      case '9':
        if (!IsDigit(c) && c != ' ') return -1;
        break;
      case '#':
        if (!IsDigit(c) && c != ' ' && c != '-' && c != static_cast<uint8_t>(DecimalPoint()))
          return -1;
        break;
      case 'A':
      case 'a':
        if (!IsLetter(c)) return -1;
        break;
      case 'L':
        if (!IsLogicalChar(c)) return -1;
        break;
      case 'Y':
        if (!IsCountryLetter(c)) return -1;
        break;
      case '!':
      case 'X':
      case 'x':
        break;
      default:
        return -1;  // a literal is never typed over
    }
  }
  if (t == '!' || t == 'A' || t == 'a' || t == 'Y' || g.function_code == '!') c = UpCaseChar(c);
  return c;
}

void StoreBack(const GetEntry& g, const std::string& e) {
  uint8_t first = e.empty() ? ' ' : static_cast<uint8_t>(e[0]);
  switch (g.type) {
    case kGetLogical: {
      uint8_t up = UpCaseChar(first);
      // Both the raw and the upper-cased character are tried, as a country letter may have no
      // match once upper-cased. A character that is neither true nor false leaves the variable as
      // it was.
      if (IsFalseChar(up) || IsFalseChar(first))
        Write<uint8_t>(g.target, 0);
      else if (IsTrueChar(up) || IsTrueChar(first))
        Write<uint8_t>(g.target, 1);
      break;
    }
    case kGetByte:
      Write<uint8_t>(g.target, static_cast<uint8_t>(std::clamp<int>(StrToInt(e), 0, 255)));
      break;
    case kGetChar:
      Write<char>(g.target, static_cast<char>(first));
      break;
    case kGetDate:
    case kGetTime:
    case kGetString:
    case kGetPassword: {
      // Blanks fill the text to its full stored width. A string field with the trim flag drops
      // them again, so its variable gets only the trimmed length.
      std::string s = Fit(e, g.StoredWidth());
      if (g.type == kGetString && g.decimals != 0) s = AllTrim(s);
      SetVarText(g.target, s);
      break;
    }
    case kGetReal:
      Write<double>(g.target, StrToReal(e));
      break;
    case kGetWord:
      Write<uint16_t>(g.target, static_cast<uint16_t>(static_cast<uint32_t>(StrToLong(e))));
      break;
    case kGetInteger:
      Write<int16_t>(g.target, StrToInt(e));
      break;
    case kGetSignedByte:
      Write<int8_t>(g.target, static_cast<int8_t>(std::clamp<int32_t>(StrToLong(e), -128, 127)));
      break;
    case kGetLong:
      Write<int32_t>(g.target, StrToLong(e));
      break;
    default:
      break;  // memo and display text store nothing
  }
}

bool DateCheck(std::string& e) {
  DateLayout l = CurrentDateLayout();
  std::string t = Fit(e, l.length);
  std::string y = Piece(t, l.year, l.year_len);
  std::string m = Piece(t, l.month, 2);
  std::string d = Piece(t, l.day, 2);
  // A wholly blank date is valid here; refusing it is left to the required check in the input
  // loop.
  if (NoBlanks(y).empty() && NoBlanks(m).empty() && NoBlanks(d).empty()) {
    e = Fit(Compose(l, std::string(l.year_len, ' '), "  ", "  "), static_cast<int>(e.size()));
    return true;
  }
  m = ZeroPad2(NoBlanks(m));
  d = ZeroPad2(NoBlanks(d));
  y = NoBlanks(y);
  bool century = CenturyShown();
  int this_year = pc::Now().year;
  if (y.empty()) {
    y = std::to_string(this_year);
    if (!century) y = y.substr(y.size() - 2);
  } else if (century && y.size() == 2 && IsDigit(y[0]) && IsDigit(y[1])) {
    y = std::to_string(FullYear(std::stoi(y)));
  } else if (!century && y.size() == 1) {
    y = ZeroPad2(y);
  }
  // The completed text goes back even if a test below fails, so the user sees what was judged.
  // Blanks are gone by now: month " 3" and day "5 " have become "03" and "05".
  e = Fit(Compose(l, y, m, d), static_cast<int>(e.size()));

  auto all_digits = [](const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return IsDigit(c); });
  };
  if (!all_digits(m) || m < "01" || m > "12") return false;
  if (!all_digits(d) || d < "01" || d > "31") return false;
  if (!all_digits(y)) return false;
  if (m == "02" && d > "29") return false;
  if (d > "30" && (m == "04" || m == "06" || m == "09" || m == "11")) return false;
  int year = std::stoi(y);
  if (y.size() <= 2) year = FullYear(year);
  if (m == "02" && d > "28" && !IsLeapYear(year)) return false;
  // A year cut short, such as "202", gets this far and is refused.
  if (century && y.size() < 4) return false;
  return true;
}

bool TimeCheck(std::string& e, bool hours) {
  // A blank counts as zero wherever it stands: " 1:30" becomes "01:30" and "1 :30" becomes
  // "10:30".
  std::replace(e.begin(), e.end(), ' ', '0');
  auto pair = [&](size_t at) { return e.substr(at, 2); };
  if (e.size() == 5) {
    if (pair(3) > "59") return false;
    if (!hours && pair(0) > "59") return false;
  } else if (e.size() == 8) {
    if (pair(3) > "59" || pair(6) > "59") return false;
  }
  return true;
}

double DateValue(const std::string& text) {
  DateLayout l = CurrentDateLayout();
  std::string t = Fit(text, l.length);
  // Putting the year first makes a later date a larger number in every format: 03/15/2024 with the
  // month first becomes 20240315.
  return StrToReal(Piece(t, l.year, l.year_len) + Piece(t, l.month, 2) + Piece(t, l.day, 2));
}

double TimeValue(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (IsDigit(static_cast<uint8_t>(c))) digits += c;
  return StrToReal(digits);
}

// Text after the last semicolon is dropped: "Yes;No;" gives two choices and "Yes;No" one.
std::vector<std::string> Choices(const std::string& tmpl) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == ';') {
      out.push_back(tmpl.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::string NextChoice(const std::string& tmpl, const std::string& current, int& choice, bool first,
                       int width) {
  std::vector<std::string> list = Choices(tmpl);
  if (list.empty()) return Fit(current, width);
  int n = static_cast<int>(list.size());
  if (first) {
    choice = 0;
    // The edit text is padded to the field, so trailing blanks are ignored in the search. With no
    // match the number stays 0 and the first choice comes next.
    std::string cur = RTrim(current);
    for (int i = 0; i < n; ++i)
      if (RTrim(list[static_cast<size_t>(i)]) == cur) {
        choice = i + 1;
        break;
      }
  }
  if (choice < 0 || choice > n) choice = 0;
  // Choice numbers run from 1 and wrap around: with three choices, 0 leads to 1, 1 to 2 and 3 back
  // to 1.
  choice = choice % n + 1;
  return Fit(list[static_cast<size_t>(choice - 1)], width);
}

}  // namespace qv
