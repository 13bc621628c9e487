// Text and number helpers.
#include "screen/text_helpers.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/dos_dir.h"
#include "platform/pc_case.h"
#include "table/country.h"

namespace qv {

namespace {

// Turns code page 437 byte strings into other cases, trimmed or padded forms, search positions and
// numbers, and numbers back into text. The two upper-case routines share UpperInto, so a search
// and a converted text follow the same rule. Country settings are read anew in each call that
// depends on them, so a change takes effect at once. Number parsing reads the leading part that
// makes sense and gives 0 when there is none. The limit below bounds fill counts, padding and
// formatted reals, but a longer text passed in is not cut to it by the trimming, padding or case
// routines.
constexpr int kMaxText = 255;

int ClampCount(int n) {
  // Zero and below must be caught before the count becomes an unsigned string length, where -1
  // would be an enormous size.
  return n <= 0 ? 0 : (n > kMaxText ? kMaxText : n);
}

// Non-overlapping occurrence positions (0-based) from the left.
std::vector<size_t> Occurrences(const std::string& part, const std::string& text) {
  std::vector<size_t> at;
  // An empty part would match at each position without moving the search on, so it counts as no
  // occurrence.
  if (part.empty() || text.empty()) return at;
  // The next search starts behind the match just found: "aa" in "aaaa" gives 0 and 2, not 1.
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size()))
    at.push_back(p);
  return at;
}

// UpperStr of a text into `out` (room for twice its length); returns the length.
size_t UpperInto(std::string_view text, bool german, char* out) {
  size_t n = 0;
  for (char ch : text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    // Code page 437 has the sharp s at 0xE1. It is the one byte that grows to two, which is why
    // callers provide twice the text's length.
    if (german && c == 0xE1) {
      out[n++] = 'S';
      out[n++] = 'S';
    } else {
      out[n++] = static_cast<char>(pc::kUpperCase[c]);
    }
  }
  return n;
}

}  // namespace

uint8_t UpCaseChar(uint8_t c) {
  // One byte gives one byte, so the "SS" rule of UpperStr cannot apply here.
  return pc::kUpperCase[c];
}

uint8_t LowCaseChar(uint8_t c) {
  return pc::kLowerCase[c];
}

std::string UpperStr(const std::string& text) {
  std::string out(text.size() * 2, ' ');
  // Starts at the greatest possible length and shrinks to what was written.
  out.resize(UpperInto(text, DateFormat() == 5, out.data()));
  return out;
}

bool UpperContains(std::string_view text, std::string_view part) {
  // Both sides are at most a field or a prompt long; longer ones take the general way.
  constexpr size_t kLongest = kMaxText;
  // Both buffers live on the stack; 255 sharp s bytes fill all 510 places.
  constexpr size_t kRoom = 2 * kLongest;
  if (text.size() > kLongest || part.size() > kLongest) {
    return UpperStr(std::string(text)).find(UpperStr(std::string(part))) != std::string::npos;
  }
  const bool german = DateFormat() == 5;
  char t[kRoom], p[kRoom];
  const std::string_view ut(t, UpperInto(text, german, t));
  const std::string_view up(p, UpperInto(part, german, p));
  // An empty part is found at position 0, so it counts as contained in any text.
  return ut.find(up) != std::string_view::npos;
}

std::string LowerStr(const std::string& text) {
  std::string out = text;
  // Works byte for byte and keeps the length, so an "SS" made by UpperStr stays two letters.
  for (char& ch : out) ch = static_cast<char>(LowCaseChar(static_cast<uint8_t>(ch)));
  return out;
}

std::string LTrim(const std::string& text) {
  size_t p = text.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : text.substr(p);
}

std::string RTrim(const std::string& text) {
  size_t p = text.find_last_not_of(' ');
  return p == std::string::npos ? std::string() : text.substr(0, p + 1);
}

std::string AllTrim(const std::string& text) {
  return LTrim(RTrim(text));
}

std::string Spaces(int n) {
  return std::string(ClampCount(n), ' ');
}

std::string Replicate(uint8_t c, int n) {
  return std::string(ClampCount(n), static_cast<char>(c));
}

std::string PadLeft(const std::string& text, int width) {
  int w = width > kMaxText ? kMaxText : width;
  // The signed comparison lets a negative width count as already reached. A text of the full width
  // or more comes back whole, not cut.
  if (static_cast<int>(text.size()) >= w) return text;
  return std::string(w - text.size(), ' ') + text;
}

std::string PadRight(const std::string& text, int width) {
  int w = width > kMaxText ? kMaxText : width;
  if (static_cast<int>(text.size()) >= w) return text;
  return text + std::string(w - text.size(), ' ');
}

int Occurs(const std::string& part, const std::string& text) {
  return static_cast<int>(Occurrences(part, text).size());
}

int NthPos(int n, const std::string& part, const std::string& text) {
  if (n == 0 || part.empty() || text.empty()) return 0;
  if (n > 0) {
    std::vector<size_t> at = Occurrences(part, text);
    return n <= static_cast<int>(at.size()) ? static_cast<int>(at[n - 1]) + 1 : 0;
  }
  // From the right: each search ends before the previous occurrence starts.
  size_t limit = text.size();
  int found = 0;
  // The condition also keeps the subtraction below from wrapping under zero. Searching "aa" in
  // "aaa" for n = -1 starts at offset 1 and returns 2, whereas n = 1 returns 1.
  while (limit >= part.size()) {
    size_t p = text.rfind(part, limit - part.size());
    if (p == std::string::npos) break;
    if (++found == -n) return static_cast<int>(p) + 1;
    limit = p;
  }
  return 0;
}

int16_t StrToInt(const std::string& text) {
  std::string s = LTrim(text);
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  // The grouping character is taken as whichever of comma and point is not the decimal point;
  // ThousandsSep is not asked.
  char sep = DecimalPoint() == '.' ? ',' : '.';
  std::string t;
  bool dollar_gone = false;
  for (char c : s) {
    if (c == sep) continue;
    if (c == '$' && !dollar_gone) {
      dollar_gone = true;
      continue;
    }
    t += c;
  }
  size_t blank = t.find(' ');
  if (blank != std::string::npos) t.resize(blank);
  // The decimal point is cut off here with the rest, so "1,234.56" becomes "1234" when the point
  // is '.'.
  size_t bad = t.find_first_not_of("0123456789-");
  if (bad != std::string::npos) t.resize(bad);
  // The value: an optional minus, then digits up to anything else.
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && t[i] == '-') {
    negative = true;
    ++i;
  }
  long long v = 0;
  // Minus signs inside the text survived the cut above; the loop stops at them, so "12-5" gives
  // 12.
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    v = v * 10 + (t[i] - '0');
    if (v > 100000) v = 100000;  // far beyond the range; keeps the sum small
  }
  if (negative) v = -v;
  // The held value of 100000 still lies outside the range on either side, so long numbers end at
  // 32767 or -32768.
  if (v > 32767) v = 32767;
  if (v < -32768) v = -32768;
  return static_cast<int16_t>(v);
}

double StrToReal(const std::string& text) {
  std::string s;
  for (char c : text)
    if (c != '$') s += c;
  s = LTrim(s);
  std::string sign;
  // The minus is set aside so that blanks may stand between it and the digits: "- 5" gives -5.
  if (!s.empty() && s[0] == '-') {
    sign = "-";
    s = LTrim(s.substr(1));
  }
  char point = DecimalPoint();
  char sep = point == '.' ? ',' : '.';
  std::string t;
  for (char c : s) {
    if (c == sep) continue;
    // With ',' as decimal point, "1.234,5" loses its '.' and becomes "1234.5", the form strtod
    // reads in the C locale.
    t += c == point ? '.' : c;
  }
  if (!t.empty() && t[0] == '.') t.insert(0, "0");
  size_t blank = t.find(' ');
  if (blank != std::string::npos) t.resize(blank);
  // Keep digits and one decimal point.
  size_t end = 0;
  bool seen_point = false;
  for (; end < t.size(); ++end) {
    char c = t[end];
    if (c >= '0' && c <= '9') continue;
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    // A second point or any other character ends the number, so "1e5" is read as 1.
    break;
  }
  t.resize(end);
  if (!t.empty() && t.back() == '.') t.pop_back();
  if (t.empty()) return 0.0;
  double v = std::strtod(t.c_str(), nullptr);
  return sign.empty() ? v : -v;
}

int32_t StrToLong(const std::string& text) {
  double v = StrToReal(text);
  // Limits come before the cast, because converting a double outside the integer's range is
  // undefined. Fractions are dropped towards zero: "-2.9" gives -2.
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}

std::string RealToStr(double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 20) decimals = 20;
  if (width > kMaxText) width = kMaxText;
  if (width < 0) width = 0;
  // Halves round away from zero, as a person reading the figure expects.
  double scale = std::pow(10.0, decimals);
  // With 2 decimals 0.125 scales to 12.5, rounds to 13 and prints as 0.13. Larger products are
  // left to snprintf, since a double has hardly any fraction digits left there.
  if (std::isfinite(value) && std::fabs(value * scale) < 1e15)
    value = std::round(value * scale) / scale;
  // The longest double has 309 digits before the point; with sign, point and 20 decimals that is
  // 331 characters, so it fits.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
  std::string s = buf;
  if (decimals > 0) {
    size_t p = s.find('.');
    // Infinity and NaN print without a point, hence the test before the replacement.
    if (p != std::string::npos) s[p] = DecimalPoint();
  }
  return s.size() > kMaxText ? s.substr(0, kMaxText) : s;
}

std::string LongToStr(int32_t value, int width) {
  if (width > kMaxText) width = kMaxText;
  if (width < 0) width = 0;
  char buf[300];
  std::snprintf(buf, sizeof buf, "%*ld", width, static_cast<long>(value));
  return buf;
}

bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  std::vector<dos::FindEntry> found;
  uint8_t attrs = dos::kAttrReadOnly | dos::kAttrHidden | dos::kAttrSystem | dos::kAttrArchive;
  return dos::FindFiles(name, attrs, found) == 0 && !found.empty();
}

}  // namespace qv
