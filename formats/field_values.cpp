/*
 * Turns the bytes of one field in a table record into a FieldValue: its kind, its text and its
 * blank, null and damage marks. ReadField cuts the field out with FieldBytes, looks up its bit in
 * the null flags field, then decodes by type letter. Offsets, lengths and bit numbers come from
 * the header that ParseTableHeader fills, so that must run first, and the record must belong to
 * the same table. The text checks lower down are plain tests on stored bytes, and several of them
 * also decide blank, null or damage inside ReadField.
 */
#include "formats/field_values.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "formats/dbf_layout.h"
#include "platform/byte_order.h"

namespace qv::formats {
namespace {

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// Every byte of s is one of set (NUL counts when nul is true).
bool AllOf(std::string_view s, std::string_view set, bool nul = false) {
  for (char c : s)
    if (set.find(c) == std::string_view::npos && !(nul && c == '\0')) return false;
  return true;
}

bool Blank(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

std::string_view Trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') + 1 - a);
}

const uint8_t* U(std::string_view s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool RealDate(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays. 1900-02-29 fails, as 1900 divides by 100 but not
  // by 400.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  return d <= kDays[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
}

std::string Pad(uint64_t v, int width) {
  std::string s = std::to_string(v);
  return s.size() < static_cast<size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

// A julian day number to its Gregorian date.
void JulianToDate(int64_t jd, int& y, int& m, int& d) {
  // Counts years from March, so that a leap day ends its year. For jd 2451545: a = 2483589, b =
  // 67, c = 36465, e = 99, f = 306, g = 10, which gives day 1, month 10 + 3 - 12 = 1 and year 6700
  // + 99 - 4800 + 1 = 2000.
  int64_t a = jd + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t e = (4 * c + 3) / 1461;
  int64_t f = c - 1461 * e / 4;
  int64_t g = (5 * f + 2) / 153;
  d = static_cast<int>(f - (153 * g + 2) / 5 + 1);
  m = static_cast<int>(g + 3 - 12 * (g / 10));
  y = static_cast<int>(100 * b + e - 4800 + g / 10);
}

constexpr int64_t kJulianYear1 = 1721426;     // 0001-01-01
constexpr int64_t kJulianYear9999 = 5373484;  // 9999-12-31
constexpr uint32_t kMsPerDay = 86400000;

void MemoLinkValue(const FieldInfo& f, std::string_view raw, FieldValue& v) {
  v.kind = ValueKind::kMemo;
  // A 4-byte link is a binary block number; any other length is read as decimal digits.
  if (f.length == 4) {
    v.memo_block = bytes::GetLe32(U(raw));
    return;
  }
  // Blanks and NULs: no memo.
  if (AllOf(raw, " ", true)) return;
  std::string_view t = raw;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\0')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
  if (t.empty()) return;
  // Nineteen digits make at most 9999999999999999999, which fits in 64 bits, so the loop below
  // cannot overflow. On damage memo_block stays 0.
  if (t.size() > 19 || !AllOf(t, "0123456789")) {
    v.text = std::string(raw);
    v.damage = t.front() == '-' ? "a negative memo link" : "the memo link is not a block number";
    return;
  }
  uint64_t block = 0;
  for (char c : t) block = block * 10 + static_cast<uint64_t>(c - '0');
  v.memo_block = block;
}

}  // namespace

// Moves i over sign, digits, point and exponent, and accepts if that reaches the end. "5." and
// ".5" pass; "." has no digit and "1E" no exponent digit.
bool IsNumberText(std::string_view t) {
  size_t i = 0, digits = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  while (i < t.size() && Digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && Digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    size_t exp = 0;
    while (i < t.size() && Digit(t[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == t.size();
}

// Stricter than ReadField, which trims both sides: "  12" passes here, "12  " is not
// right-aligned, and "1 2" is not a number.
const char* NumberProblem(std::string_view raw) {
  const size_t a = raw.find_first_not_of(' ');
  if (a == std::string_view::npos) return nullptr;
  const size_t e = raw.find_last_not_of(' ');
  if (!IsNumberText(raw.substr(a, e + 1 - a))) return "not a number";
  if (e + 1 != raw.size()) return "a number that is not right-aligned";
  return nullptr;
}

bool IsDateText(std::string_view raw) {
  if (raw.size() != 8 || !AllOf(raw, "0123456789")) return false;
  auto n = [&](size_t at, size_t len) {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) v = v * 10 + (raw[i] - '0');
    return v;
  };
  return RealDate(n(0, 4), n(4, 2), n(6, 2));
}

bool IsNumberNullMarker(std::string_view raw) {
  const std::string_view t = Trimmed(raw);
  return !t.empty() && t.find_first_not_of('*') == std::string_view::npos;
}

bool IsDateNullMarker(std::string_view raw) {
  return raw == "00000000";
}

Deletion DeletionOf(std::string_view record) {
  if (record.empty()) return Deletion::kDamaged;
  if (record[0] == layout::kLive) return Deletion::kLive;
  if (record[0] == layout::kDeleted) return Deletion::kDeleted;
  return Deletion::kDamaged;
}

std::string_view FieldBytes(const FieldInfo& f, std::string_view record) {
  // substr throws for an offset past the end and shortens the result when the record ends inside
  // the field. ReadField catches both cases by comparing the size with f.length.
  if (f.offset >= record.size()) return {};
  return record.substr(f.offset, f.length);
}

FieldValue ReadField(const TableHeader& h, const FieldInfo& f, std::string_view record) {
  FieldValue v;
  const std::string_view raw = FieldBytes(f, record);
  if (raw.size() != f.length) {
    v.text = std::string(raw);
    v.damage = "the record ends inside the field";
    return v;
  }
  if (f.null_bit >= 0 && h.null_flags >= 0) {
    const std::string_view flags = FieldBytes(h.fields[h.null_flags], record);
    // Bits count from the lowest bit of the first byte: null_bit 9 is bit 1 of byte 1. A bit
    // beyond the flags field reads as not null.
    const size_t byte = static_cast<size_t>(f.null_bit) / 8;
    if (byte < flags.size() && (static_cast<uint8_t>(flags[byte]) >> (f.null_bit % 8)) & 1) {
      v.null = true;
    }
  }
  switch (f.type) {
    case 'C': {
      v.kind = ValueKind::kText;
      const size_t e = raw.find_last_not_of(' ');
      v.text = e == std::string_view::npos ? std::string() : std::string(raw.substr(0, e + 1));
      break;
    }
    case 'V':
    case 'Q': {
      v.kind = f.type == 'V' ? ValueKind::kText : ValueKind::kBytes;
      std::string_view t = raw;
      if (f.length_bit >= 0 && h.null_flags >= 0) {
        const std::string_view flags = FieldBytes(h.fields[h.null_flags], record);
        const size_t byte = static_cast<size_t>(f.length_bit) / 8;
        if (byte < flags.size() && (static_cast<uint8_t>(flags[byte]) >> (f.length_bit % 8)) & 1) {
          // With the bit set, the last byte holds the value's length. In a 10-byte field, 3 keeps
          // the first 3 bytes, while 10 or more is damage, because the length byte itself is not
          // data. With the bit clear the whole field is the value.
          const uint8_t n = static_cast<uint8_t>(raw.back());
          if (n >= raw.size()) {
            v.text = std::string(raw);
            v.damage = "the stored length " + std::to_string(n) + " does not fit the field";
            break;
          }
          t = raw.substr(0, n);
        }
      }
      v.text = std::string(t);
      break;
    }
    case 'N':
    case 'F': {
      v.kind = ValueKind::kNumber;
      // Blanks and the "*" marker must be tested before the number check, which would call both
      // damage.
      if (Blank(raw)) {
        v.blank = true;
      } else if (IsNumberNullMarker(raw)) {
        v.null = v.null_marker = true;
      } else {
        v.text = std::string(Trimmed(raw));
        if (!IsNumberText(v.text)) v.damage = "not a number";
      }
      break;
    }
    case 'D': {
      v.kind = ValueKind::kDate;
      if (Blank(raw)) {
        v.blank = true;
      } else if (IsDateNullMarker(raw)) {
        v.null = v.null_marker = true;
      } else {
        v.text = std::string(raw);
        if (!IsDateText(raw)) v.damage = "not a date (YYYYMMDD)";
      }
      break;
    }
    case 'L': {
      v.kind = ValueKind::kLogical;
      const char c = raw[0];
      // strchr also finds the terminating NUL of its string, so without the test for 0 a NUL byte
      // would read as true.
      if (c != 0 && std::strchr("TtYy", c)) {
        v.text = "T";
      } else if (c != 0 && std::strchr("FfNn", c)) {
        v.text = "F";
      } else if (c == '?' || c == ' ') {
        v.blank = true;
      } else {
        v.text = std::string(raw);
        v.damage = "not a logical value";
      }
      break;
    }
    case 'I': {
      v.kind = ValueKind::kInteger;
      v.text = std::to_string(static_cast<int32_t>(bytes::GetLe32(U(raw))));
      break;
    }
    case 'Y': {
      v.kind = ValueKind::kCurrency;
      const int64_t n = static_cast<int64_t>(bytes::GetLe64(U(raw)));
      // Negating as unsigned also works for the smallest int64_t, whose magnitude has no signed
      // form. n = -123400 gives mag 123400, split into 12 and 3400: "-12.3400".
      const uint64_t mag = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
      v.text = (n < 0 ? "-" : "") + std::to_string(mag / 10000) + "." + Pad(mag % 10000, 4);
      break;
    }
    case 'T': {
      v.kind = ValueKind::kDateTime;
      // Blanks have to be caught before decoding: four of them read as day 538976288, which would
      // be reported as damage.
      if (AllOf(raw, " ") || AllOf(raw, "", true)) {
        v.blank = true;
        break;
      }
      const uint32_t day = bytes::GetLe32(U(raw));
      const uint32_t ms = bytes::GetLe32(U(raw) + 4);
      if (day == 0) {
        v.blank = true;
        break;
      }
      // These bounds keep the year within four digits and the hour below 24.
      if (day < kJulianYear1 || day > kJulianYear9999 || ms >= kMsPerDay) {
        v.text = std::string(raw);
        v.damage = "not a date and time (julian day " + std::to_string(day) + ", " +
                   std::to_string(ms) + " ms)";
        break;
      }
      int y, m, d;
      JulianToDate(day, y, m, d);
      // ms = 45296789 gives hour 12, minute 754 % 60 = 34, second 45296 % 60 = 56, and ".789" is
      // added below.
      v.text = Pad(y, 4) + "-" + Pad(m, 2) + "-" + Pad(d, 2) + "T" + Pad(ms / 3600000, 2) + ":" +
               Pad(ms / 60000 % 60, 2) + ":" + Pad(ms / 1000 % 60, 2);
      if (ms % 1000) v.text += "." + Pad(ms % 1000, 3);
      break;
    }
    case 'B':
      // The length tells the two meanings apart: ParseTableHeader takes 8 bytes for this type in
      // Visual FoxPro tables and 10 in others.
      if (f.length == 8) {
        v.kind = ValueKind::kDouble;
        double x;
        const uint64_t bits = bytes::GetLe64(U(raw));
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x)) {
          v.text = std::string(raw);
          v.damage = "not a finite number";
          break;
        }
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, x);
        // to_chars writes no terminating NUL, so the end comes from r.ptr.
        v.text.assign(buf, r.ptr);
        break;
      }
      MemoLinkValue(f, raw, v);
      break;
    case 'M':
    case 'G':
    case 'P':
    case 'W':
      MemoLinkValue(f, raw, v);
      break;
    case '0':
      v.kind = ValueKind::kNullFlags;
      v.text = std::string(raw);
      v.null = false;
      break;
    default:
      v.text = std::string(raw);
      v.damage = "a field type that is not read here";
      break;
  }
  // The bytes were decoded before this point, so a null field may carry text or damage from its
  // filler. The kind stays; a marker null set neither.
  if (v.null && !v.null_marker) {
    // A null value's bytes say nothing (writers leave blanks or zeros).
    v.text.clear();
    v.damage.clear();
    v.blank = false;
    v.memo_block = 0;
  }
  return v;
}

}  // namespace qv::formats
