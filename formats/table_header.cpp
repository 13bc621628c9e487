/*
 * Parses the header of a table file into a TableHeader: version, counts, field list, null flag
 * bits and the kind of memo file. TableHeaderBytes tells from the first bytes how many the header
 * takes, and ParseTableHeader then needs at least that many at once. Both header layouts go
 * through one descriptor loop, driven by offsets chosen beforehand, after which the bits of the
 * null flags field are handed out. The first problem ends the parse with false and a
 * HeaderProblem, leaving the TableHeader partly filled. The remaining functions answer questions
 * about fields or put formats into words.
 */
#include "formats/table_header.h"

#include <cstring>

#include "formats/dbf_layout.h"
#include "platform/byte_order.h"

namespace qv::formats {
namespace l = layout;

namespace {

const uint8_t* U(std::string_view b, size_t at) {
  return reinterpret_cast<const uint8_t*>(b.data()) + at;
}

std::string Hex(uint8_t b) {
  static const char* kDigits = "0123456789ABCDEF";
  return std::string("0x") + kDigits[b >> 4] + kDigits[b & 15];
}

struct Version {
  uint8_t byte;
  const char* name;
  MemoKind memo;  // of a table with memo fields
};

// A version byte missing from this table makes ParseTableHeader refuse the file. The memo kind is
// a starting point taken from the version; DbtLayout can correct it from the memo file's own
// bytes.
constexpr Version kVersions[] = {
    {0x02, "dBASE II table", MemoKind::kNone},
    {0x03, "dBASE III table", MemoKind::kNone},
    {0x83, "dBASE III table", MemoKind::kDbt3},
    {0x8B, "dBASE IV table", MemoKind::kDbt4},
    {0x8E, "dBASE IV SQL table", MemoKind::kDbt4},
    {0xFB, "FoxBASE table", MemoKind::kDbt3},
    {0xF5, "FoxPro 2 table", MemoKind::kFpt},
    {0x30, "Visual FoxPro table", MemoKind::kFpt},
    {0x31, "Visual FoxPro table with autoincrement fields", MemoKind::kFpt},
    {0x32, "Visual FoxPro table with varchar or varbinary fields", MemoKind::kFpt},
};

const Version* FindVersion(uint8_t b) {
  for (const Version& v : kVersions)
    if (v.byte == b) return &v;
  return nullptr;
}

// The fixed length of a type, or 0 when any length is taken.
uint32_t FixedLength(char type, bool vfp) {
  switch (type) {
    case 'D':
      return 8;
    case 'L':
      return 1;
    case 'I':
      return 4;
    case 'Y':
    case 'T':
      return 8;
    // Visual FoxPro stores a double in this type, other tables a 10-digit memo link.
    // FieldInfo::MemoLink and ReadField later tell them apart by this length.
    case 'B':
      return vfp ? 8 : 10;
    default:
      return 0;
  }
}

// The test for 0 is needed because strchr also finds the terminating NUL, which would make a NUL
// type known.
bool KnownType(char type, bool old_layout) {
  if (old_layout) return type != 0 && std::strchr("CDFLMN", type) != nullptr;
  return type == '0' || (type != 0 && std::strchr("CNFDLMIBYTVQGPW", type) != nullptr);
}

// The year byte counts from 1900; some writers store the year of the century alone
// (26 for 2026), which no table of this format can mean (the format is younger than
// 1980).
int FullYear(uint8_t b) {
  // 26 gives 2026 and 79 gives 2079, while 80 gives 1980 and 124 gives 2024.
  return b < 80 ? 2000 + b : 1900 + b;
}

// Always returns false, so that a caller can fill in the problem and leave in one statement.
bool Fail(HeaderProblem& p, std::string what, std::string found = "") {
  p.what = std::move(what);
  p.found = std::move(found);
  return false;
}

}  // namespace

bool FieldInfo::System() const {
  return (flags & l::kFlagSystem) != 0 || type == '0';
}

bool FieldInfo::MemoLink() const {
  return type == 'M' || type == 'G' || type == 'P' || type == 'W' || (type == 'B' && length != 8);
}

// A memo of type 'M' is text unless its descriptor has the binary flag; a 'B' field counts as
// binary when it is a memo link, not a double.
bool FieldInfo::Binary() const {
  if (type == 'Q' || type == 'G' || type == 'P' || type == 'W') return true;
  if (type == 'B') return length != 8;
  if (type == 'M') return (flags & l::kFlagBinary) != 0;
  return false;
}

// The cast makes the product 64-bit: 3000000 records of 2000 bytes are 6000000000 bytes, more than
// 32 bits hold. The end-of-file mark is not counted.
uint64_t TableHeader::DataEnd() const {
  return header_length + static_cast<uint64_t>(record_count) * record_length;
}

// Works on any number of first bytes: with fewer than 32 it asks for 32, after which it can be
// called again to learn the full length. A stored length below 32 is raised to 32 and left for
// ParseTableHeader to refuse.
size_t TableHeaderBytes(std::string_view first) {
  if (first.empty()) return l::kHeaderSize;
  if (static_cast<uint8_t>(first[0]) == l::kOldVersion) return l::kOldHeaderLength;
  if (first.size() < l::kHeaderSize) return l::kHeaderSize;
  const size_t hl = bytes::GetLe16(U(first, l::kHeaderLength));
  return hl < l::kHeaderSize ? l::kHeaderSize : hl;
}

bool ParseTableHeader(std::string_view b, TableHeader& h, HeaderProblem& p) {
  h = TableHeader{};
  if (b.empty()) return Fail(p, "an empty file, not a table");
  h.version = static_cast<uint8_t>(b[0]);
  const Version* v = FindVersion(h.version);
  if (v == nullptr) {
    const std::string byte = Hex(h.version);
    if (h.version == 0x04 || h.version == 0x8C)
      return Fail(p, "version byte " + byte + ": a dBASE 7 table, which is not read here",
                  std::string(b.substr(0, 1)));
    return Fail(p, "version byte " + byte + " is not that of a table this program reads",
                std::string(b.substr(0, 1)));
  }
  h.old_layout = h.version == l::kOldVersion;
  h.visual_foxpro = h.version == 0x30 || h.version == 0x31 || h.version == 0x32;

  // These six values are all the loop below needs to know about the layout, so both branches must
  // set every one of them.
  size_t first, step, length_at, decimals_at, limit, max_fields;
  if (h.old_layout) {
    if (b.size() < l::kOldHeaderLength)
      return Fail(p, "shorter than the 521-byte header of the older layout (" +
                         std::to_string(b.size()) + " bytes)");
    h.record_count = bytes::GetLe16(U(b, l::kOldRecordCount));
    h.header_length = l::kOldHeaderLength;
    h.record_length = bytes::GetLe16(U(b, l::kOldRecordLength));
    h.update_year = FullYear(static_cast<uint8_t>(b[l::kOldUpdateYear]));
    h.update_month = static_cast<uint8_t>(b[l::kOldUpdateMonth]);
    h.update_day = static_cast<uint8_t>(b[l::kOldUpdateDay]);
    first = l::kOldDescriptorsAt;
    step = l::kOldDescriptorSize;
    length_at = l::kOldFieldLength;
    decimals_at = l::kOldFieldDecimals;
    limit = l::kOldHeaderLength;
    max_fields = l::kOldMaxFields;
  } else {
    // One byte more than the fixed part, as even a header without fields needs its 0x0D.
    if (b.size() < l::kHeaderSize + 1)
      return Fail(p, "shorter than a table header (" + std::to_string(b.size()) + " bytes)");
    h.record_count = bytes::GetLe32(U(b, l::kRecordCount));
    h.header_length = bytes::GetLe16(U(b, l::kHeaderLength));
    h.record_length = bytes::GetLe16(U(b, l::kRecordLength));
    h.update_year = FullYear(static_cast<uint8_t>(b[l::kUpdateYear]));
    h.update_month = static_cast<uint8_t>(b[l::kUpdateMonth]);
    h.update_day = static_cast<uint8_t>(b[l::kUpdateDay]);
    h.table_flags = static_cast<uint8_t>(b[l::kTableFlags]);
    h.language_driver = static_cast<uint8_t>(b[l::kLanguageDriver]);
    if (h.header_length < l::kHeaderSize + 1)
      return Fail(p,
                  "header length " + std::to_string(h.header_length) + " is shorter than a header");
    // The descriptor loop reads b up to limit, which is the header length, so all of those bytes
    // must be present.
    if (b.size() < h.header_length)
      return Fail(p, "the file (" + std::to_string(b.size()) +
                         " bytes) is shorter than its header length " +
                         std::to_string(h.header_length));
    first = l::kHeaderSize;
    step = l::kDescriptorSize;
    length_at = l::kFieldLength;
    decimals_at = l::kFieldDecimals;
    limit = h.header_length;
    max_fields = l::kMaxFields;
  }

  size_t at = first;
  uint32_t offset = 1;
  int null_bits = 0;
  while (at < limit && static_cast<uint8_t>(b[at]) != l::kDescriptorEnd) {
    // Keeps a descriptor from being read past the header. In the older layout 32 descriptors end
    // at 8 + 32 * 16 = 520, which leaves the last of the 521 bytes for 0x0D.
    if (at + step > limit)
      return Fail(p, h.old_layout
                         ? "the field descriptors do not end with 0x0D inside the 521-byte header"
                         : "the field descriptors do not end with 0x0D inside the header length " +
                               std::to_string(h.header_length));
    if (h.fields.size() == max_fields)
      return Fail(p, "more than " + std::to_string(max_fields) + " fields");
    FieldInfo f;
    // A name that fills all 11 bytes has no NUL, so the length is bounded.
    f.name = std::string(b.data() + at, strnlen(b.data() + at, l::kFieldNameSize));
    f.type = b[at + l::kFieldType];
    f.length = static_cast<uint8_t>(b[at + length_at]);
    f.decimals = static_cast<uint8_t>(b[at + decimals_at]);
    if (!h.old_layout) f.flags = static_cast<uint8_t>(b[at + l::kFieldFlags]);
    const std::string which = "field " + std::to_string(h.fields.size() + 1) + " (" + f.name + ")";
    if (!KnownType(f.type, h.old_layout))
      return Fail(p,
                  which + " has the type " + (f.type ? "'" + std::string(1, f.type) + "'" : "NUL") +
                      ", which is not read here",
                  std::string(1, f.type));
    // Character fields longer than 255 keep the high byte of the length in the
    // decimals byte; a character field has no decimals otherwise.
    if (f.type == 'C' && f.decimals != 0 && !h.old_layout) {
      // Length byte 44 with decimals byte 1 gives 44 + 256 = 300. This must come before the length
      // check below, as a 256-byte field has a length byte of 0.
      f.length += f.decimals << 8;
      f.decimals = 0;
      f.long_character = true;
    }
    const uint32_t fixed = FixedLength(f.type, h.visual_foxpro);
    // ReadField relies on these checks: it reads 4 or 8 bytes at once for some types and takes the
    // first or last byte of others, so no field may be empty or of an odd size.
    if ((fixed != 0 && f.length != fixed) || f.length == 0 ||
        ((f.type == 'M' || f.type == 'G' || f.type == 'P' || f.type == 'W') && f.length != 10 &&
         f.length != 4))
      return Fail(p, which + " of type " + std::string(1, f.type) + " has the length " +
                         std::to_string(f.length));
    if (f.type == '0') {
      if (h.null_flags >= 0) return Fail(p, which + " is a second _NullFlags field");
      h.null_flags = static_cast<int>(h.fields.size());
    }
    // Offsets are summed from the lengths, starting at 1 after the deletion byte; the offset
    // stored in a Visual FoxPro descriptor is not used.
    f.offset = offset;
    offset += f.length;
    h.memo_fields = h.memo_fields || f.MemoLink();
    h.fields.push_back(std::move(f));
    at += step;
  }
  if (at >= limit)
    return Fail(p, h.old_layout
                       ? "the field descriptors do not end with 0x0D inside the 521-byte header"
                       : "the field descriptors do not end with 0x0D inside the header length " +
                             std::to_string(h.header_length));
  // Fields of 10 and 8 bytes need a record length of 1 + 10 + 8 = 19. A mismatch is refused, since
  // every record after the first would be read from the wrong place.
  if (offset != h.record_length)
    return Fail(p, "record length " + std::to_string(h.record_length) +
                       " but the fields add up to " + std::to_string(offset));
  // Each field that may be null has a bit of _NullFlags, in field order; a varchar or
  // varbinary field has one more, set when its value is shorter than the field (its
  // length is then in the field's last byte).
  int varying = 0;
  // A nullable 'C' field followed by a nullable 'V' field get null bit 0 for the first, and null
  // bit 1 and length bit 2 for the second.
  for (FieldInfo& f : h.fields) {
    if (f.type == '0') continue;
    if (f.flags & l::kFlagNullable) f.null_bit = null_bits++;
    if (f.type == 'V' || f.type == 'Q') f.length_bit = null_bits++, ++varying;
  }
  // One writer (python3-dbf) gives instead every field the bit of its position and sizes
  // the field by the number of fields; it names the field "_NULLFLAGS" in capitals where
  // Visual FoxPro writes "_NullFlags". Its tables are read its way when the field's size
  // or, where the sizes agree, the name says so.
  if (h.null_flags >= 0 && null_bits > 0 && varying == 0) {
    const size_t length = h.fields[h.null_flags].length;
    // Both sizes are rounded up to whole bytes. With ten data fields of which one is nullable,
    // by_position is (10 + 7) / 8 = 2 and by_flags is (1 + 7) / 8 = 1, so a flags field of 2 bytes
    // is read by position.
    const size_t by_position = (h.fields.size() - 1 + 7) / 8;
    const size_t by_flags = (static_cast<size_t>(null_bits) + 7) / 8;
    const bool upper_name = h.fields[h.null_flags].name == "_NULLFLAGS";
    if (length == by_position && (length != by_flags || upper_name)) {
      int position = 0;
      for (FieldInfo& f : h.fields) {
        if (f.type == '0') continue;
        // Fields that may not be null keep -1 but still use up a position: if just the third field
        // is nullable, its bit moves from 0 to 2.
        if (f.null_bit >= 0) f.null_bit = position;
        ++position;
      }
      // The size check below must count the bits of this numbering, not those given out first.
      null_bits = position;
    }
  }
  // Nine flags need a flags field of 2 bytes; with 1 byte the table is refused, since the ninth
  // flag could not be read.
  if (null_bits > 0) {
    if (h.null_flags < 0) {
      // Without the field nothing is null and every varchar is full; a table that
      // declares nullable fields without it is read so.
      for (FieldInfo& f : h.fields) f.null_bit = f.length_bit = -1;
    } else if (static_cast<uint64_t>(null_bits) > 8ull * h.fields[h.null_flags].length) {
      return Fail(p, "the _NullFlags field has " + std::to_string(h.fields[h.null_flags].length) +
                         " bytes for " + std::to_string(null_bits) + " flags");
    }
  }
  // A Visual FoxPro table can declare a memo file in its flags without having a memo field, so the
  // flag counts as well.
  if (h.memo_fields || (h.visual_foxpro && (h.table_flags & l::kTableFlagMemo))) h.memo = v->memo;
  if (h.memo_fields && h.memo == MemoKind::kNone && h.version != 0x03 && !h.old_layout)
    h.memo = MemoKind::kDbt3;
  return true;
}

// The fallback is needed after a failed parse, which stores the version byte before looking it up.
std::string FormatName(const TableHeader& h) {
  const Version* v = FindVersion(h.version);
  return v ? v->name : "table of version " + Hex(h.version);
}

std::string MemoKindName(MemoKind kind) {
  switch (kind) {
    case MemoKind::kDbt3:
      return "dBASE III memo file";
    case MemoKind::kDbt4:
      return "dBASE IV memo file";
    case MemoKind::kFpt:
      return "FoxPro memo file";
    case MemoKind::kNone:
      break;
  }
  return "no memo file";
}

// Uses the memo kind passed in and not h.memo, so a caller can name the layout found in the memo
// file itself.
std::string Describe(const TableHeader& h, MemoKind memo) {
  std::string s = FormatName(h);
  if (memo != MemoKind::kNone) s += " with a " + MemoKindName(memo);
  return s;
}

// Both dBASE layouts share one extension, so a file's name cannot tell them apart; DbtLayout does
// that from its bytes.
const char* MemoExtension(MemoKind kind) {
  switch (kind) {
    case MemoKind::kDbt3:
    case MemoKind::kDbt4:
      return "DBT";
    case MemoKind::kFpt:
      return "FPT";
    case MemoKind::kNone:
      break;
  }
  return "";
}

}  // namespace qv::formats
