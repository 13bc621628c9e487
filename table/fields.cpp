// Conversions between raw records and record buffers, and the field operations.
#include "table/fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "table/country.h"
#include "table/dates.h"
#include "table/errors.h"
#include "table/work_areas.h"

namespace qv {
namespace {

constexpr int kRealSize = sizeof(double);
// The powers of ten a double holds exactly and the conversions below use.
constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Copies and fills of a length known only at run time (a field's, at most 255 bytes), as
// a few moves of 16, 8, 4 or single bytes, the last overlapping the one before: the
// compiler's own expansion of such a memcpy or memset is a string instruction whose start
// costs more than a whole short field takes, and these run for every field of every record.
inline void CopyShort(uint8_t* d, const uint8_t* s, size_t n) {
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(d + i, s + i, 16);
    std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}
inline void FillShort(uint8_t* d, uint8_t c, size_t n) {
  uint8_t pattern[16];
  std::memset(pattern, c, sizeof pattern);
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(d + i, pattern, 16);
    std::memcpy(d + n - 16, pattern, 16);
  } else if (n > 0) {
    CopyShort(d, pattern, n);
  }
}

bool HasReal(const FieldDescriptor& f) {
  return (f.type == 'N' || f.type == 'F') && f.decimals > 0;
}

// The raw text of a field with blanks trimmed at both ends.
std::string_view TrimmedRaw(const uint8_t* p, int len) {
  const char* b = reinterpret_cast<const char*>(p);
  const char* e = b + len;
  while (b < e && *b == ' ') ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == 0)) --e;
  return std::string_view(b, static_cast<size_t>(e - b));
}

bool IsBlankOrNul(char c) {
  return c == ' ' || c == 0;
}

// A plain decimal "[-]digits[.digits]" with at most 15 digits, then nothing but blanks and
// NULs, worked out exactly: the digits as a whole number (below 2^53) over a power of ten
// (exact up to 10^22) is one correctly rounded division, the same double from_chars gives.
// A text with no digit ("", "-", ".", "-.") is 0, as from_chars's failure gives. False for
// any other text.
[[gnu::always_inline]] inline bool QuickReal(const char* b, const char* e, double& v) {
  const bool negative = b < e && *b == '-';
  b += negative ? 1 : 0;
  // Digits past the 15th are counted, not trusted: the text goes to from_chars then.
  uint64_t digits = 0;
  const char* start = b;
  for (; b < e && static_cast<unsigned>(*b - '0') < 10; ++b) digits = digits * 10 + (*b - '0');
  int count = static_cast<int>(b - start), decimals = 0;
  if (b < e && *b == '.') {
    start = ++b;
    for (; b < e && static_cast<unsigned>(*b - '0') < 10; ++b) digits = digits * 10 + (*b - '0');
    decimals = static_cast<int>(b - start);
    count += decimals;
  }
  if (count > 15) return false;
  while (b < e && IsBlankOrNul(*b)) ++b;
  if (b != e) return false;
  if (count == 0) {
    v = 0;
    return true;
  }
  v = static_cast<double>(static_cast<int64_t>(digits)) / kTens[decimals];
  if (negative) v = -v;
  return true;
}

// The number that the leading part of a text gives ("12abc" 12, "abc" 0).
double ParseReal(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double quick = 0;
  if (QuickReal(s.data(), s.data() + s.size(), quick)) return quick;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

// "[-]digits..." with at most 18 digits (what follows them does not count), or no digit
// at all, which is 0: the number from_chars gives, held to the range of an int32_t. False
// for a text that starts with '+' or has more digits.
[[gnu::always_inline]] inline bool QuickInt(const char* b, const char* e, int32_t& v) {
  if (b < e && *b == '+') return false;
  const bool negative = b < e && *b == '-';
  if (negative) ++b;
  int64_t digits = 0;
  int count = 0;
  for (; b < e && *b >= '0' && *b <= '9'; ++b) {
    if (++count > 18) return false;
    digits = digits * 10 + (*b - '0');
  }
  if (negative) digits = -digits;
  v = static_cast<int32_t>(std::clamp<int64_t>(digits, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
  return true;
}

int32_t ParseInt(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int32_t quick = 0;
  if (QuickInt(s.data(), s.data() + s.size(), quick)) return quick;
  int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    return (!s.empty() && s.front() == '-') ? std::numeric_limits<int32_t>::min()
                                            : std::numeric_limits<int32_t>::max();
  }
  if (r.ec != std::errc()) return 0;
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// ParseReal and ParseInt of a field's raw bytes with the blanks trimmed (TrimmedRaw), in
// one pass over the bytes for the usual texts, QuickReal and QuickInt inlined (a call
// costs a tenth of the whole read): these run for every number of every record read.
const char* AfterLeadingBlanks(const uint8_t* p, int len) {
  const char* b = reinterpret_cast<const char*>(p);
  const char* e = b + len;
  while (b < e && *b == ' ') ++b;
  return b;
}
double ReadReal(const uint8_t* p, int len) {
  double v = 0;
  if (QuickReal(AfterLeadingBlanks(p, len), reinterpret_cast<const char*>(p) + len, v)) return v;
  return ParseReal(TrimmedRaw(p, len));
}
int32_t ReadInt(const uint8_t* p, int len) {
  int32_t v = 0;
  if (QuickInt(AfterLeadingBlanks(p, len), reinterpret_cast<const char*>(p) + len, v)) return v;
  return ParseInt(TrimmedRaw(p, len));
}

// Writes text right-justified into a field of len bytes, or asterisks when it is wider.
void PutRightJustified(uint8_t* p, int len, const char* text, int n) {
  if (n > len) {
    FillShort(p, '*', static_cast<size_t>(len));
    return;
  }
  FillShort(p, ' ', static_cast<size_t>(len - n));
  CopyShort(p + (len - n), reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(n));
}

// v * 10^decimals rounded to the nearest whole number, worked out in whole numbers: v is
// m * 2^e exactly, so v * 10^decimals is m * 10^decimals (below 2^103) shifted by e, and
// rounding it is a look at the bits shifted out. Only for results below 2^53 and no tie
// (exactly half way, where the rounding rule would matter), 1 to 15 decimals: false
// leaves the others to to_chars. `negative` is v's sign bit.
bool RoundedUnits(double v, int decimals, uint64_t& units, bool& negative) {
  static constexpr uint64_t kPowers[] = {1ull,
                                         10ull,
                                         100ull,
                                         1000ull,
                                         10000ull,
                                         100000ull,
                                         1000000ull,
                                         10000000ull,
                                         100000000ull,
                                         1000000000ull,
                                         10000000000ull,
                                         100000000000ull,
                                         1000000000000ull,
                                         10000000000000ull,
                                         100000000000000ull,
                                         1000000000000000ull};
  constexpr uint64_t kLimit = 1ull << 53;
  if (decimals < 1 || decimals > 15) return false;
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  negative = (bits >> 63) != 0;
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((1ull << 52) - 1);
  if (exponent == 0x7FF) return false;
  const uint64_t m = exponent == 0 ? fraction : fraction | (1ull << 52);
  const int e = exponent == 0 ? -1074 : exponent - 1075;
  unsigned __int128 scaled = static_cast<unsigned __int128>(m) * kPowers[decimals];
  units = 0;
  if (e >= 0) {
    if (e > 10) return false;
    scaled <<= e;
    if (scaled >= kLimit) return false;
    units = static_cast<uint64_t>(scaled);
  } else if (-e < 104) {  // from 2^-104 on the product is below one half: zero
    const int s = -e;
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
    const unsigned __int128 rest = scaled & ((half << 1) - 1);
    if (rest == half) return false;
    const unsigned __int128 whole = (scaled >> s) + (rest > half ? 1 : 0);
    if (whole >= kLimit) return false;
    units = static_cast<uint64_t>(whole);
  }
  return true;
}

// The text of `units` with `decimals` of its digits after the point (at least one before
// it, and a minus sign when negative and not zero), as to_chars(fixed) writes it, last
// character first; its length (at most 34).
int ReversedFixed(uint64_t units, bool negative, int decimals, char* rev) {
  const bool zero = units == 0;
  int n = 0;
  for (int i = 0; i < decimals; ++i, units /= 10) rev[n++] = static_cast<char>('0' + units % 10);
  rev[n++] = '.';
  do {
    rev[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  if (negative && !zero) rev[n++] = '-';
  return n;
}

// Writes a text given last character first right-justified into a field of len bytes, or
// asterisks when it is wider.
void PutReversed(uint8_t* p, int len, const char* rev, int n) {
  if (n > len) {
    FillShort(p, '*', static_cast<size_t>(len));
    return;
  }
  FillShort(p, ' ', static_cast<size_t>(len - n));
  for (int i = 0; i < n; ++i) p[len - 1 - i] = static_cast<uint8_t>(rev[i]);
}

// The text to_chars(fixed, decimals) gives for v, from RoundedUnits (false where that
// gives nothing). A negative number that rounds to zero is written as zero, as
// FormatReal does.
bool QuickFixed(double v, int decimals, char* out, int& n) {
  uint64_t units = 0;
  bool negative = false;
  if (!RoundedUnits(v, decimals, units, negative)) return false;
  char rev[40];
  n = ReversedFixed(units, negative, decimals, rev);
  for (int i = 0; i < n; ++i) out[i] = rev[n - 1 - i];
  return true;
}

int FormatReal(double v, int decimals, char* out, int cap) {
  if (!std::isfinite(v)) return cap + 1;  // never fits: asterisks
  if (v == 0) v = 0;                      // no "-0.00"
  int quick = 0;
  if (cap >= 40 && QuickFixed(v, decimals, out, quick)) return quick;
  auto r = std::to_chars(out, out + cap, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return cap + 1;
  int n = static_cast<int>(r.ptr - out);
  // A negative number that rounds to zero is written as zero.
  if (n > 0 && out[0] == '-') {
    bool zero = true;
    for (int i = 1; i < n && zero; ++i) zero = out[i] == '0' || out[i] == '.';
    if (zero) {
      std::memmove(out, out + 1, static_cast<size_t>(n - 1));
      --n;
    }
  }
  return n;
}

int FormatInt(int32_t v, char* out, int cap) {
  auto r = std::to_chars(out, out + cap, v);
  return static_cast<int>(r.ptr - out);
}

// PutRightJustified of FormatReal's text, the text made in the field itself where
// RoundedUnits gives the digits (this runs for every number of every record written).
void PutReal(uint8_t* p, int len, double v, int decimals) {
  uint64_t units = 0;
  bool negative = false;
  if (std::isfinite(v) && RoundedUnits(v == 0 ? 0.0 : v, decimals, units, negative)) {
    char rev[40];
    PutReversed(p, len, rev, ReversedFixed(units, negative, decimals, rev));
    return;
  }
  char num[400];
  PutRightJustified(p, len, num, FormatReal(v, decimals, num, static_cast<int>(sizeof num)));
}

// PutRightJustified of FormatInt's text, made in the field itself.
void PutInt(uint8_t* p, int len, int32_t v) {
  char rev[12];
  int n = 0;
  uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  do {
    rev[n++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (v < 0) rev[n++] = '-';
  PutReversed(p, len, rev, n);
}

int32_t LoadInt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
double LoadReal(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void StoreInt(uint8_t* p, int32_t v) {
  std::memcpy(p, &v, sizeof v);
}
void StoreReal(uint8_t* p, double v) {
  std::memcpy(p, &v, sizeof v);
}

// How dates are shown, read once per record.
struct DateStyle {
  bool century;
  bool us;
  char sep;
};
DateStyle CurrentDateStyle() {
  return DateStyle{CenturyShown(), DateFormat() == 0, DateSeparator()};
}

// The date text of a stored YYYYMMDD (blanks stay blanks) into a D slot, built in
// place: this runs for every date of every record read. A field of 8 bytes or more has a
// slot that holds the whole text, which is written into it a byte at a time; a shorter
// one reads as blanks past its end and its slot takes what fits.
void StoreDateText(const uint8_t* raw, int len, uint8_t* slot, const DateStyle& style) {
  uint8_t padded[8];
  const uint8_t* stored = raw;
  if (len < 8) {
    for (int i = 0; i < 8; ++i) padded[i] = i < len ? raw[i] : ' ';
    stored = padded;
  }
  const bool century = style.century;
  const uint8_t sep = static_cast<uint8_t>(style.sep);
  const uint8_t* first = style.us ? stored + 4 : stored + 6;   // month or day
  const uint8_t* second = style.us ? stored + 6 : stored + 4;  // day or month
  uint8_t text[10];
  uint8_t* out = len >= 8 ? slot + 1 : text;
  out[0] = first[0];
  out[1] = first[1];
  out[2] = sep;
  out[3] = second[0];
  out[4] = second[1];
  out[5] = sep;
  if (century) {
    out[6] = stored[0];
    out[7] = stored[1];
    out[8] = stored[2];
    out[9] = stored[3];
  } else {
    out[6] = stored[2];
    out[7] = stored[3];
  }
  const int n = std::min(century ? 10 : 8, len + 2);
  slot[0] = static_cast<uint8_t>(n);
  if (out == text) CopyShort(slot + 1, text, static_cast<size_t>(n));
}

std::string RightJustify(std::string s, int width) {
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

}  // namespace

int NativeSlotSize(const FieldDescriptor& f) {
  switch (f.type) {
    case 'C':
      return f.length + 1;
    case 'D':
      return f.length + 3;
    case 'N':
    case 'F':
      return HasReal(f) ? kRealSize : 4;
    case 'L':
      return 1;
    case 'M':
      return 4;
    default:
      return 0;
  }
}

int NativeRecordSize(const DbfTable& t) {
  int size = 1;
  for (const FieldDescriptor& f : t.fields) size += NativeSlotSize(f);
  return size;
}

int NativeOffset(const DbfTable& t, int n) {
  int off = 1;
  if (n <= 0) return 0;
  for (int i = 0; i < n - 1 && i < static_cast<int>(t.fields.size()); ++i) {
    off += NativeSlotSize(t.fields[static_cast<size_t>(i)]);
  }
  return off;
}

std::string SlotText(const uint8_t* slot, int capacity) {
  int len = slot[0];
  if (len > capacity) len = capacity;
  return std::string(reinterpret_cast<const char*>(slot + 1), static_cast<size_t>(len));
}

void SetSlotText(uint8_t* slot, int capacity, const std::string& text) {
  int len = static_cast<int>(text.size());
  if (len > capacity) len = capacity;
  if (len > 255) len = 255;
  slot[0] = static_cast<uint8_t>(len);
  std::memcpy(slot + 1, text.data(), static_cast<size_t>(len));
}

void ReadNative(const DbfTable& t, uint8_t* buffer) {
  const uint8_t* raw = t.raw_record.data();
  buffer[0] = raw[0] == '*' ? 1 : 0;
  uint8_t* slot = buffer + 1;
  DateStyle style{};  // taken at the first date field
  bool have_style = false;
  for (const FieldDescriptor& f : t.fields) {
    const uint8_t* p = raw + f.offset;
    const int len = f.length;
    // Each case moves past its slot (NativeSlotSize, written out: this runs for every
    // field of every record read). Texts, the most fields, go first, before the jump.
    if (f.type == 'C') {
      slot[0] = static_cast<uint8_t>(len);
      CopyShort(slot + 1, p, static_cast<size_t>(len));
      slot += len + 1;
      continue;
    }
    switch (f.type) {
      case 'D':
        if (!have_style) {
          style = CurrentDateStyle();
          have_style = true;
        }
        StoreDateText(p, len, slot, style);
        slot += len + 3;
        break;
      case 'N':
      case 'F':
        if (HasReal(f)) {
          StoreReal(slot, ReadReal(p, len));
          slot += kRealSize;
        } else {
          StoreInt(slot, ReadInt(p, len));
          slot += 4;
        }
        break;
      case 'L': {
        const uint8_t c = len > 0 ? p[0] : ' ';
        slot[0] = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
        slot += 1;
        break;
      }
      case 'M':
        StoreInt(slot, ReadInt(p, len));
        slot += 4;
        break;
      default:
        break;
    }
  }
}

void WriteNative(DbfTable& t, const uint8_t* buffer) {
  uint8_t* raw = t.raw_record.data();
  raw[0] = buffer[0] ? '*' : ' ';
  const uint8_t* slot = buffer + 1;
  StoredDateStyle date_style;  // taken at the first date field
  bool have_date_style = false;
  for (const FieldDescriptor& f : t.fields) {
    uint8_t* p = raw + f.offset;
    const int len = f.length;
    // Each case moves past its slot (NativeSlotSize, written out: this runs for every
    // field of every record written).
    switch (f.type) {
      case 'C': {
        int n = slot[0];
        if (n > len) n = len;
        CopyShort(p, slot + 1, static_cast<size_t>(n));
        if (n < len) FillShort(p + n, ' ', static_cast<size_t>(len - n));
        slot += len + 1;
        break;
      }
      case 'D': {
        if (!have_date_style) {
          date_style = CurrentStoredDateStyle();
          have_date_style = true;
        }
        // The stored digits (at most 8, and the field's length) go straight into the field,
        // blanks after them.
        const int text_length = std::min<int>(slot[0], len + 2);  // as SlotText cuts it
        const int n = StoreDate(reinterpret_cast<const char*>(slot + 1), text_length, date_style,
                                reinterpret_cast<char*>(p), std::min(len, 8));
        if (n < len) FillShort(p + n, ' ', static_cast<size_t>(len - n));
        slot += len + 3;
        break;
      }
      case 'N':
      case 'F':
        if (HasReal(f)) {
          PutReal(p, len, LoadReal(slot), f.decimals);
          slot += kRealSize;
        } else {
          PutInt(p, len, LoadInt(slot));
          slot += 4;
        }
        break;
      case 'L':
        if (len > 0) {
          FillShort(p, ' ', static_cast<size_t>(len));
          p[0] = slot[0] ? 'T' : 'F';
        }
        slot += 1;
        break;
      case 'M': {
        // No memo is written as blanks: other readers take a 0 for a block number.
        const int32_t block = LoadInt(slot);
        if (block == 0) {
          FillShort(p, ' ', static_cast<size_t>(len));
        } else {
          PutInt(p, len, block);
        }
        slot += 4;
        break;
      }
      default:
        break;
    }
  }
}

void SettleNative(const DbfTable& t, uint8_t* buffer) {
  const uint8_t* raw = t.raw_record.data();
  buffer[0] = raw[0] == '*' ? 1 : 0;
  uint8_t* slot = buffer + 1;
  const DateStyle style = CurrentDateStyle();
  for (const FieldDescriptor& f : t.fields) {
    const uint8_t* p = raw + f.offset;
    const int len = f.length;
    // A number that did not fit its field was written as asterisks, which read as 0;
    // a field of no bytes reads as 0 too.
    const bool unreadable = len == 0 || p[0] == '*';
    switch (f.type) {
      case 'C':
        // The text went out as it is when its length byte was the field's length; a
        // shorter one was filled with blanks, a longer one cut.
        if (slot[0] != len) {
          slot[0] = static_cast<uint8_t>(len);
          CopyShort(slot + 1, p, static_cast<size_t>(len));
        }
        slot += len + 1;
        break;
      case 'D':
        // The stored digits in the country's order: a date the text did not give whole
        // (or not at all) reads as what was stored.
        StoreDateText(p, len, slot, style);
        slot += len + 3;
        break;
      case 'N':
      case 'F':
        if (HasReal(f)) {
          // The value of the text written: the units it was rounded to over the power of
          // ten (both exact, so the one division is the nearest double to the text, which
          // ParseReal gives too). Where RoundedUnits gave nothing the text is read.
          double v = LoadReal(slot);
          uint64_t units = 0;
          bool negative = false;
          if (unreadable || !std::isfinite(v)) {
            v = 0;
          } else if (RoundedUnits(v == 0 ? 0.0 : v, f.decimals, units, negative)) {
            v = static_cast<double>(units) / kTens[f.decimals];
            if (negative && units != 0) v = -v;
          } else {
            v = ReadReal(p, len);
          }
          StoreReal(slot, v);
          slot += kRealSize;
        } else {
          // A whole number that fits reads back as itself.
          if (unreadable) StoreInt(slot, 0);
          slot += 4;
        }
        break;
      case 'L':
        slot[0] = len > 0 && slot[0] != 0 ? 1 : 0;
        slot += 1;
        break;
      case 'M':
        // Block 0 went out as blanks, which read as 0; any other as its digits.
        if (unreadable) StoreInt(slot, 0);
        slot += 4;
        break;
      default:
        break;
    }
  }
}

void ClearNative(const DbfTable& t, uint8_t* buffer) {
  buffer[0] = 0;
  uint8_t* slot = buffer + 1;
  for (const FieldDescriptor& f : t.fields) {
    switch (f.type) {
      case 'C':
        slot[0] = f.length;
        std::memset(slot + 1, ' ', f.length);
        break;
      case 'D':
        SetSlotText(slot, f.length + 2, BlankDate());
        break;
      case 'N':
      case 'F':
        if (HasReal(f)) {
          StoreReal(slot, 0.0);
        } else {
          StoreInt(slot, 0);
        }
        break;
      case 'L':
        slot[0] = 0;
        break;
      case 'M':
        StoreInt(slot, 0);
        break;
      default:
        break;
    }
    slot += NativeSlotSize(f);
  }
}

std::string NativeFieldText(const DbfTable& t, const uint8_t* buffer, int n) {
  if (n < 1 || n > static_cast<int>(t.fields.size())) return "";
  const FieldDescriptor& f = t.fields[static_cast<size_t>(n - 1)];
  const uint8_t* slot = buffer + NativeOffset(t, n);
  const int width = f.type == 'D' ? (CenturyShown() ? 10 : 8) : f.length;
  char num[400];
  switch (f.type) {
    case 'C':
      return SlotText(slot, f.length);
    case 'D':
      return SlotText(slot, f.length + 2);
    case 'N':
    case 'F':
      if (HasReal(f)) {
        const int len = FormatReal(LoadReal(slot), f.decimals, num, static_cast<int>(sizeof num));
        std::string s(num, static_cast<size_t>(len > static_cast<int>(sizeof num) ? 0 : len));
        for (char& c : s) {
          if (c == '.') c = DecimalPoint();
        }
        return RightJustify(s, width);
      }
      return RightJustify(
          std::string(num, static_cast<size_t>(FormatInt(LoadInt(slot), num, sizeof num))), width);
    case 'L':
      return std::string(1, slot[0] ? TrueLetter() : FalseLetter());
    case 'M':
      return LoadInt(slot) != 0 ? "MEMO" : "memo";
    default:
      return "";
  }
}

// ---- on the current work area ----
namespace {

// The field of the current area, or nullptr after raising 220 (or 215).
const FieldDescriptor* CheckedField(const std::string& op, uint8_t n, WorkArea*& area) {
  area = CheckTable(op + "()");
  if (area == nullptr) return nullptr;
  if (n < 1 || n > area->table.field_count) {
    RaiseError(220, "Invalid field number. [" + op + "(" + std::to_string(n) + ")]");
    return nullptr;
  }
  return &area->table.fields[n - 1];
}

}  // namespace

std::string Field(uint8_t n) {
  ClearError();
  WorkArea* a;
  const FieldDescriptor* f = CheckedField("Field", n, a);
  return f ? f->name : std::string();
}

uint8_t FieldNo(const std::string& name) {
  ClearError();
  WorkArea* a = CheckTable("FieldNo()");
  if (a == nullptr) return 0;
  std::string key = name.substr(0, 10);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (size_t i = 0; i < a->table.fields.size(); ++i) {
    if (a->table.fields[i].name == key) return static_cast<uint8_t>(i + 1);
  }
  return 0;
}

uint8_t FieldCount() {
  ClearError();
  WorkArea* a = CheckTable("FieldCount()");
  return a ? a->table.field_count : 0;
}

char FieldType(uint8_t n) {
  ClearError();
  WorkArea* a;
  const FieldDescriptor* f = CheckedField("FieldType", n, a);
  return f ? f->type : ' ';
}

uint8_t FieldLen(uint8_t n) {
  ClearError();
  WorkArea* a;
  const FieldDescriptor* f = CheckedField("FieldLen", n, a);
  if (f == nullptr) return 0;
  if (f->type == 'D') return CenturyShown() ? 10 : 8;
  return f->length;
}

uint8_t FieldDec(uint8_t n) {
  ClearError();
  WorkArea* a;
  const FieldDescriptor* f = CheckedField("FieldDec", n, a);
  return f ? f->decimals : 0;
}

void* FieldAddress(uint8_t n) {
  ClearError();
  WorkArea* a = CheckTable("FieldAddress()");
  if (a == nullptr) return nullptr;
  if (n > a->table.field_count) {
    RaiseError(220, "Invalid field number. [FieldAddress(" + std::to_string(n) + ")]");
    return nullptr;
  }
  return a->buffer + NativeOffset(a->table, n);
}

std::string FieldText(uint8_t n) {
  ClearError();
  WorkArea* a;
  const FieldDescriptor* f = CheckedField("FieldText", n, a);
  if (f == nullptr) return "";
  return NativeFieldText(a->table, a->buffer, n);
}

bool Deleted() {
  ClearError();
  WorkArea* a = CheckTable("Deleted");
  return a ? a->buffer[0] != 0 : false;
}

void ClearRecord() {
  ClearError();
  WorkArea* a = CheckTable("ClearRecord");
  if (a) ClearNative(a->table, a->buffer);
}

}  // namespace qv
