/*
 * Converts report forms between file bytes and ReportDefinition, and unpacks two text notations
 * that such a definition carries. The parser and the writer each spell out the same byte offsets,
 * so a layout change has to be made in both. Parsing goes through header, definition and columns
 * in turn, checking the size before each part is read. Printer codes and semicolon lists stay
 * undecoded in both directions; DecodePrinterCodes and SplitSemicolons work on the stored strings.
 */
#include "report/report_form.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

// Reads a counted text of `capacity` characters at `off`; a length byte beyond the
// capacity is clamped so the text never runs into the next field.
std::string Counted(const std::string& b, size_t off, size_t capacity) {
  // Where char is signed, a length byte of 200 would widen to a huge size; the cast keeps it 200.
  // Bounds are not checked here, so the caller must know that the whole field lies inside b.
  size_t len = static_cast<uint8_t>(b[off]);
  len = std::min(len, capacity);
  return b.substr(off + 1, len);
}

// The buffer must already span the field. Longer text is cut and the length byte holds the cut
// length, which fits because no capacity in use exceeds 255.
void PutCounted(std::string& b, size_t off, size_t capacity, const std::string& text) {
  size_t len = std::min(text.size(), capacity);
  b[off] = static_cast<char>(len);
  std::memcpy(&b[off + 1], text.data(), len);
}

uint8_t Byte(const std::string& b, size_t off) {
  return static_cast<uint8_t>(b[off]);
}

}  // namespace

ReportParseError ParseReportForm(const std::string& bytes, ReportDefinition& out) {
  out = ReportDefinition{};
  if (bytes.size() < kReportHeaderSize) return ReportParseError::kShortHeader;
  std::string sig = Counted(bytes, 0, 15);
  // Counted clamps, so a length byte of 200 before the right fifteen characters would also yield
  // the signature; hence the raw byte is tested too.
  if (Byte(bytes, 0) != 15 || (sig != kReportSignature280 && sig != kReportSignature250))
    return ReportParseError::kBadSignature;
  out.signature = sig;
  if (bytes.size() < kReportHeaderSize + kReportDefinitionSize)
    return ReportParseError::kShortDefinition;
  const size_t d = kReportHeaderSize;
  out.title = Counted(bytes, d + 0, 255);
  out.page_codes1 = Counted(bytes, d + 256, 255);
  out.page_codes2 = Counted(bytes, d + 512, 255);
  out.page_width = Byte(bytes, d + 768);
  out.left_margin = Byte(bytes, d + 769);
  out.right_margin = Byte(bytes, d + 770);
  out.top_margin = Byte(bytes, d + 771);
  out.bottom_margin = Byte(bytes, d + 772);
  out.page_length = Byte(bytes, d + 773);
  out.double_spacing = Byte(bytes, d + 774) != 0;
  out.eject_before = Byte(bytes, d + 775) != 0;
  out.eject_after = Byte(bytes, d + 776) != 0;
  out.plain = Byte(bytes, d + 777) != 0;
  // Low byte first: 44 and 1 give 44 + 256 = 300, which the column limit below rejects.
  out.column_count = static_cast<uint16_t>(Byte(bytes, d + 778) | (Byte(bytes, d + 779) << 8));
  out.underline = sig == kReportSignature250 ? ' ' : Byte(bytes, d + 780);
  out.group_field = Counted(bytes, d + 800, 10);
  out.group_heading = Counted(bytes, d + 811, 255);
  out.summary_only = Byte(bytes, d + 1067) != 0;
  out.group_eject = Byte(bytes, d + 1068) != 0;
  out.subgroup_field = Counted(bytes, d + 1069, 10);
  out.subgroup_heading = Counted(bytes, d + 1080, 255);
  // From here on an error leaves column_count set but columns empty, so the count is no loop bound
  // unless kNone was returned.
  if (out.column_count > kReportMaxColumns) return ReportParseError::kTooManyColumns;
  const size_t first = kReportHeaderSize + kReportDefinitionSize;
  // Three columns need 114 + 1848 + 3 * 393 = 3141 bytes; surplus bytes after the last column are
  // ignored.
  if (bytes.size() < first + size_t{out.column_count} * kReportColumnSize)
    return ReportParseError::kShortColumns;
  for (size_t i = 0; i < out.column_count; ++i) {
    const size_t c = first + i * kReportColumnSize;
    ReportColumn col;
    col.field_flag = Byte(bytes, c + 0);
    col.field_name = Counted(bytes, c + 1, 10);
    col.heading = Counted(bytes, c + 12, 132);
    col.codes_before = Counted(bytes, c + 145, 80);
    col.codes_after = Counted(bytes, c + 226, 80);
    col.width = Byte(bytes, c + 307);
    col.decimals = Byte(bytes, c + 308);
    col.thousands = Byte(bytes, c + 309) != 0;
    col.blank_when_zero = Byte(bytes, c + 310) != 0;
    col.gap = Byte(bytes, c + 311);
    col.total = Byte(bytes, c + 392) != 0;
    out.columns.push_back(std::move(col));
  }
  return ReportParseError::kNone;
}

std::string SerializeReportForm(const ReportDefinition& def) {
  const size_t n = std::min<size_t>(def.columns.size(), 0xFFFF);
  // The zero fill supplies the uninterpreted areas and the unused tail of each text, so neither is
  // carried over from a parsed file.
  std::string b(kReportHeaderSize + kReportDefinitionSize + n * kReportColumnSize, '\0');
  PutCounted(b, 0, 15, def.signature);
  const size_t d = kReportHeaderSize;
  PutCounted(b, d + 0, 255, def.title);
  PutCounted(b, d + 256, 255, def.page_codes1);
  PutCounted(b, d + 512, 255, def.page_codes2);
  b[d + 768] = static_cast<char>(def.page_width);
  b[d + 769] = static_cast<char>(def.left_margin);
  b[d + 770] = static_cast<char>(def.right_margin);
  b[d + 771] = static_cast<char>(def.top_margin);
  b[d + 772] = static_cast<char>(def.bottom_margin);
  b[d + 773] = static_cast<char>(def.page_length);
  b[d + 774] = def.double_spacing;
  b[d + 775] = def.eject_before;
  b[d + 776] = def.eject_after;
  b[d + 777] = def.plain;
  b[d + 778] = static_cast<char>(n & 0xFF);
  b[d + 779] = static_cast<char>(n >> 8);
  b[d + 780] = static_cast<char>(def.underline);
  PutCounted(b, d + 800, 10, def.group_field);
  PutCounted(b, d + 811, 255, def.group_heading);
  b[d + 1067] = def.summary_only;
  b[d + 1068] = def.group_eject;
  PutCounted(b, d + 1069, 10, def.subgroup_field);
  PutCounted(b, d + 1080, 255, def.subgroup_heading);
  const size_t first = kReportHeaderSize + kReportDefinitionSize;
  for (size_t i = 0; i < n; ++i) {
    const ReportColumn& col = def.columns[i];
    const size_t c = first + i * kReportColumnSize;
    b[c + 0] = static_cast<char>(col.field_flag);
    PutCounted(b, c + 1, 10, col.field_name);
    PutCounted(b, c + 12, 132, col.heading);
    PutCounted(b, c + 145, 80, col.codes_before);
    PutCounted(b, c + 226, 80, col.codes_after);
    b[c + 307] = static_cast<char>(col.width);
    b[c + 308] = static_cast<char>(col.decimals);
    b[c + 309] = col.thousands;
    b[c + 310] = col.blank_when_zero;
    b[c + 311] = static_cast<char>(col.gap);
    b[c + 392] = col.total;
  }
  return b;
}

std::string DecodePrinterCodes(const std::string& codes) {
  std::string s = codes;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') {
      size_t j = i + 1;
      while (j < s.size() && s[j] == ' ') ++j;
      size_t k = j;
      int value = 0;
      // The test on value stops at the first digit that takes it past 255, so a long run of digits
      // cannot overflow the int.
      while (k < s.size() && s[k] >= '0' && s[k] <= '9' && value <= 255) {
        value = value * 10 + (s[k] - '0');
        ++k;
      }
      // "<300>" and "<>" fail here and are copied as plain characters. "<0>" passes and adds a
      // zero byte, so the result must be handled by its length.
      if (k > j && k < s.size() && s[k] == '>' && value <= 255) {
        out.push_back(static_cast<char>(value));
        i = k;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

std::vector<std::string> SplitSemicolons(const std::string& text) {
  std::vector<std::string> parts;
  std::string cur;
  for (char ch : text) {
    if (ch == ';') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(ch);
    }
  }
  // Empty text gives no pieces, while "a;;b" gives three, the middle one empty.
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

}  // namespace qv
