#include "tools/tool/table_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/byte_order.h"

namespace qv::tool {
namespace {

constexpr size_t kHeaderStart = 32, kDescriptorSize = 32, kMaxFields = 128;

// The older layout (version byte 0x02): a 16-bit count at 1-2, the record length at
// 6-7, 16-byte descriptors from offset 8 and a fixed header of 521 bytes, which the
// descriptors and their end mark lie inside. It has no code page byte and no memo file.
constexpr uint8_t kOldVersion = 0x02;
constexpr size_t kOldHeaderLength = 521, kOldHeaderStart = 8, kOldDescriptorSize = 16;

// Where a layout keeps its descriptors and a descriptor's length and decimals.
struct Descriptors {
  size_t first, step, length_at, decimals_at;
};
constexpr Descriptors kDescriptors{kHeaderStart, kDescriptorSize, 16, 17};
constexpr Descriptors kOldDescriptors{kOldHeaderStart, kOldDescriptorSize, 12, 15};

using Field = CheckedField;

// The records are read in runs of about this many bytes.
constexpr size_t kRun = 1 << 20;

uint32_t Le(const std::string& b, size_t at, int n) {
  return n == 2 ? bytes::GetLe16(b.data() + at) : bytes::GetLe32(b.data() + at);
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// A number as other writers store it: an optional sign, digits with at most one
// point, an optional exponent; at least one digit before the exponent.
bool IsNumberText(const std::string& t) {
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

// All asterisks: what other writers store for a number they have not got (and for one
// too wide for the field); readers take it as no value.
bool IsNullNumber(const std::string& raw) {
  return !raw.empty() && raw.find_first_not_of('*') == std::string::npos;
}

// Blank, or a number with blanks before it only. Gives the reason when not.
const char* NumberProblem(const std::string& raw) {
  size_t a = raw.find_first_not_of(' ');
  if (a == std::string::npos) return nullptr;
  size_t e = raw.find_last_not_of(' ');
  if (!IsNumberText(raw.substr(a, e + 1 - a))) return "not a number";
  if (e + 1 != raw.size()) return "a number that is not right-aligned";
  return nullptr;
}

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool IsDateText(const std::string& raw) {
  if (raw.find_first_not_of(' ') == std::string::npos) return true;
  if (raw.size() != 8) return false;
  for (char c : raw)
    if (!Digit(c)) return false;
  const int y = std::stoi(raw.substr(0, 4)), m = std::stoi(raw.substr(4, 2)),
            d = std::stoi(raw.substr(6, 2));
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  return d <= kDays[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
}

// Header byte 29 names the table's code page; 0 says nothing (code page 437 is taken).
// Code page 1252 holds no character at 81, 8D, 8F, 90 and 9D; no code page holds text
// in the control bytes below 20 and at 7F.
bool CodePageHolds(uint8_t code_page_mark, uint8_t c) {
  if (c < 0x20 || c == 0x7F) return false;
  const bool cp1252 = code_page_mark == 0x03 || code_page_mark == 0x57 || code_page_mark == 0x58 ||
                      code_page_mark == 0x59;
  if (cp1252 && (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)) return false;
  return true;
}

std::string CodePageName(uint8_t mark) {
  switch (mark) {
    case 0x00:
    case 0x01:
      return "code page 437";
    case 0x02:
      return "code page 850";
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59:
      return "code page 1252";
    default:
      return "the table's code page";
  }
}

std::string Hex(uint8_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

class TableChecker {
 public:
  TableChecker(const std::string& file, ByteSource& src, Findings& out, TableFacts& facts)
      : file_(file), src_(src), out_(out), facts_(facts) {}

  void Run() {
    size_ = src_.size();
    const std::string first = src_.Copy(0, std::min<uint64_t>(size_, 1));
    old_ = !first.empty() && static_cast<uint8_t>(first[0]) == kOldVersion;
    if (size_ < (old_ ? kOldHeaderLength : kHeaderStart + 1)) {
      Fail(std::string(old_ ? "shorter than the 521-byte header of the older layout"
                            : "shorter than a table header") +
           " (" + std::to_string(size_) + " bytes)");
      return;
    }
    // The descriptors of 128 fields and their end mark at most.
    const size_t header_limit =
        old_ ? kOldHeaderLength : kHeaderStart + kMaxFields * kDescriptorSize + 1;
    b_ = src_.Copy(0, static_cast<size_t>(std::min<uint64_t>(size_, header_limit)));
    if (b_.empty()) {
      Fail("cannot be read");
      return;
    }
    const uint8_t version = static_cast<uint8_t>(b_[0]);
    facts_.has_memo = version == 0x83 || version == 0x8B;
    if (version != 0x03 && !facts_.has_memo && !old_) {
      Fail("the version byte " + Hex(version) +
               " is that of no table format known here: nothing else is checked",
           b_.substr(0, 1));
      return;
    }
    if (old_) {
      count_ = Le(b_, 1, 2);
      hl_ = kOldHeaderLength;
      rl_ = Le(b_, 6, 2);
    } else {
      count_ = Le(b_, 4, 4);
      hl_ = Le(b_, 8, 2);
      rl_ = Le(b_, 10, 2);
    }
    facts_.record_count = count_;
    facts_.header_length = hl_;
    facts_.record_length = rl_;
    if (!ReadFields()) return;
    if (!CheckLayout()) return;
    facts_.fields = fields_;
    facts_.readable = true;
    Records();
  }

 private:
  void Fail(const std::string& what, const std::string& found = "", int64_t record = 0,
            const std::string& field = "", bool warning = false) {
    out_.Add(Finding{file_, record, field, found, what, warning});
  }

  // The descriptors up to their end mark 0x0D: in the older layout inside its fixed
  // header (32 descriptors at most), otherwise anywhere in the file (the header length
  // is held against them after).
  bool ReadFields() {
    const Descriptors& l = old_ ? kOldDescriptors : kDescriptors;
    const size_t limit = b_.size();
    size_t at = l.first;
    while (at < limit && b_[at] != 0x0D) {
      if (at + l.step > limit || fields_.size() == kMaxFields) break;
      Field f;
      f.name = std::string(b_.c_str() + at, strnlen(b_.c_str() + at, 11));
      f.type = b_[at + 11];
      f.length = static_cast<uint8_t>(b_[at + l.length_at]);
      f.decimals = static_cast<uint8_t>(b_[at + l.decimals_at]);
      const std::string which = "field " + std::to_string(fields_.size() + 1) + " (" + f.name + ")";
      if (f.type == 0 || !std::strchr("CDFLMN", f.type))
        Fail(which + " has the unknown type " + std::string(1, f.type), std::string(1, f.type));
      else if ((f.type == 'D' && f.length != 8) || (f.type == 'L' && f.length != 1) ||
               (f.type == 'M' && f.length != 10) || f.length == 0)
        Fail(which + " of type " + std::string(1, f.type) + " has the length " +
             std::to_string(f.length));
      else if ((f.type == 'N' || f.type == 'F') && f.decimals > 0 && f.decimals + 2 > f.length)
        Fail(which + " has " + std::to_string(f.decimals) + " decimals in " +
             std::to_string(f.length) + " characters");
      if (f.name.empty()) Fail(which + " has no name");
      fields_.push_back(f);
      at += l.step;
    }
    end_ = at;
    if (at >= limit || b_[at] != 0x0D) {
      Fail(fields_.size() == kMaxFields ? "more than 128 fields"
           : old_ ? "the field descriptors do not end with 0x0D inside the 521-byte header"
                  : "the field descriptors do not end with 0x0D");
      return false;
    }
    return true;
  }

  bool CheckLayout() {
    bool ok = true;
    if (hl_ < end_ + 1) {
      Fail("header length " + std::to_string(hl_) + " is shorter than the descriptors");
      ok = false;
    }
    uint32_t sum = 1, offset = 1;
    bool memo_field = false;
    for (Field& f : fields_) {
      f.offset = offset;
      offset += f.length;
      sum += f.length;
      memo_field = memo_field || f.type == 'M';
    }
    if (sum != rl_) {
      Fail("record length " + std::to_string(rl_) + " but the fields add up to " +
           std::to_string(sum));
      ok = false;
    }
    if (memo_field && old_)
      Fail("a memo field in a table of the older layout (version byte 0x02), which has none");
    else if (memo_field && !facts_.has_memo)
      Fail("memo fields but the version byte says none");
    const uint64_t expect = hl_ + static_cast<uint64_t>(count_) * rl_;
    if (size_ < expect) {
      const uint64_t held = rl_ && size_ > hl_ ? (size_ - hl_) / rl_ : 0;
      Fail("the header says " + std::to_string(count_) + " records but the file holds only " +
           std::to_string(held));
    } else if (size_ > expect + 1) {
      // What a writer that ended before its header was written leaves: every reader goes
      // by the count, and the next append writes over these bytes.
      Fail(std::to_string(size_ - expect) + " bytes after the last record", "", 0, "", true);
    }
    return ok;
  }

  void Records() {
    // The older layout has no code page byte: its byte 29 lies in the second descriptor.
    const uint8_t code_page = old_ ? 0 : static_cast<uint8_t>(b_[29]);
    const uint64_t held = size_ > hl_ ? (size_ - hl_) / rl_ : 0;
    const uint32_t records = static_cast<uint32_t>(std::min<uint64_t>(count_, held));
    const uint32_t per_run = static_cast<uint32_t>(std::max<size_t>(1, kRun / rl_));
    std::string raw;
    for (uint32_t r = 1; r <= records;) {
      const uint32_t n = std::min(per_run, records - r + 1);
      const char* run = src_.View(hl_ + static_cast<uint64_t>(r - 1) * rl_, size_t{n} * rl_);
      if (run == nullptr) {
        Fail("cannot be read from record " + std::to_string(r) + " on");
        return;
      }
      for (uint32_t i = 0; i < n; ++i, ++r) {
        const char* rec = run + size_t{i} * rl_;
        if (rec[0] != ' ' && rec[0] != '*')
          Fail("deletion flag is neither blank nor *", std::string(1, rec[0]), r);
        for (size_t k = 0; k < fields_.size(); ++k) {
          const Field& f = fields_[k];
          raw.assign(rec + f.offset, f.length);
          Value(r, static_cast<uint16_t>(k), f, raw, code_page);
        }
      }
    }
  }

  void Value(uint32_t r, uint16_t k, const Field& f, const std::string& raw, uint8_t code_page) {
    switch (f.type) {
      case 'N':
      case 'F':
        if (IsNullNumber(raw))
          Fail("the null marker of other writers (asterisks only): no value", raw, r, f.name, true);
        else if (const char* p = NumberProblem(raw))
          Fail(p, raw, r, f.name);
        break;
      case 'D':
        if (raw == "00000000")
          Fail("the null date of other writers (00000000): no date", raw, r, f.name, true);
        else if (!IsDateText(raw))
          Fail("not a date (YYYYMMDD)", raw, r, f.name);
        break;
      case 'L':
        if (raw.size() != 1 || !std::strchr("TtYyFfNn? ", raw[0]))
          Fail("not a logical value", raw, r, f.name);
        break;
      case 'M': {
        size_t a = raw.find_first_not_of(' ');
        if (a == std::string::npos) break;
        const std::string digits = raw.substr(a);
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 18) {
          Fail("memo link is not a block number", raw, r, f.name);
          break;
        }
        const uint64_t block = std::stoull(digits);
        if (block != 0)
          facts_.links.push_back(
              MemoLink{r, block < kFarBlock ? static_cast<uint32_t>(block) : kFarBlock, k});
        break;
      }
      case 'C':
        for (unsigned char c : raw) {
          if (!CodePageHolds(code_page, c)) {
            Fail("bytes that " + CodePageName(code_page) + " holds no character for", raw, r,
                 f.name, true);
            break;
          }
        }
        break;
      default:
        break;
    }
  }

  const std::string& file_;
  ByteSource& src_;
  std::string b_;  // the header, as far as the descriptors may reach
  uint64_t size_ = 0;
  Findings& out_;
  TableFacts& facts_;
  bool old_ = false;  // version byte 0x02: the older layout
  uint32_t count_ = 0, hl_ = 0, rl_ = 0;
  size_t end_ = 0;
  std::vector<Field> fields_;
};

}  // namespace

void CheckTable(const std::string& file, ByteSource& bytes, Findings& out, TableFacts& facts) {
  facts = TableFacts{};
  TableChecker(file, bytes, out, facts).Run();
}

std::string LinkBytes(ByteSource& table, const TableFacts& facts, const MemoLink& link) {
  if (link.field >= facts.fields.size() || link.record == 0) return "";
  const CheckedField& f = facts.fields[link.field];
  return table.Copy(
      facts.header_length + uint64_t{link.record - 1} * facts.record_length + f.offset, f.length);
}

}  // namespace qv::tool
