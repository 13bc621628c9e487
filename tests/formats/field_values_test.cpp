// Values exactly as stored, one case per kind of stored bytes: every type, blanks told
// apart from zero and false, nulls by _NullFlags and by the other writers' markers,
// and damaged values named rather than dropped.
#include "formats/field_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/dbf_maker.h"

namespace qv::formats {
namespace {

using test::DbfBytes;
using test::DbfSpec;
using test::FieldSpec;

// The lowest n bytes of v, lowest first: Le(263, 2) is 07 01, and -7 cast to 32 bits becomes F9 FF
// FF FF. n must not pass 8, since shifting a 64-bit value by 64 is undefined.
std::string Le(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// The cases fill this by position, so one that expects damage has to write out blank and null
// first, and a new member belongs at the end, or the values after it shift.
struct Case {
  const char* what;
  uint8_t version;
  FieldSpec field;
  std::string raw;  // the field's bytes
  ValueKind kind;
  std::string text;
  // Two different answers: five spaces in a number are blank, five stars are null. An empty
  // character field or a memo field without a link sets neither.
  bool blank = false, null = false;
  std::string damage = "";  // a part of the damage text; empty: none
  uint64_t block = 0;
};

// Each case carries its version byte because the same type letter is stored differently under it:
// B is a double under 0x30 but a memo link in digits under 0x8B, and M is ten characters under
// 0x83 but four binary bytes under 0x30.
TEST(FieldValues, EveryTypeAsStored) {
  const double pi = 3.141592653589793;
  uint64_t pi_bits;
  std::memcpy(&pi_bits, &pi, sizeof pi);
  // Currency counts ten-thousandths, so 123456 is 12.3456; the lowest 64-bit value has no positive
  // counterpart, so its sign cannot simply be turned round. A datetime is a day number and the
  // milliseconds since midnight: 2459341 is 2021-05-06 and 25689000 is 07:08:09, while 86400000 is
  // a whole day, one past the last valid time. 1900 is no leap year, being divisible by 100 but
  // not by 400. Damaged values keep their bytes as text, though a number loses its leading blanks.
  const Case cases[] = {
      {"character, blanks cut", 0x03, {"C", 'C', 8}, "ab c    ", ValueKind::kText, "ab c"},
      {"character, blank", 0x03, {"C", 'C', 3}, "   ", ValueKind::kText, ""},
      {"number, every digit",
       0x03,
       {"N", 'N', 15},
       "123456789012345",
       ValueKind::kNumber,
       "123456789012345"},
      {"number with exponent",
       0x03,
       {"F", 'F', 13, 6},
       " 1.111049E-01",
       ValueKind::kNumber,
       "1.111049E-01"},
      {"number, more decimals than declared",
       0x03,
       {"N", 'N', 10, 2},
       "    1.2345",
       ValueKind::kNumber,
       "1.2345"},
      {"number zero", 0x03, {"N", 'N', 5}, "    0", ValueKind::kNumber, "0"},
      {"number blank", 0x03, {"N", 'N', 5}, "     ", ValueKind::kNumber, "", true},
      {"number null marker", 0x03, {"N", 'N', 5}, "*****", ValueKind::kNumber, "", false, true},
      {"number with letters",
       0x03,
       {"N", 'N', 5},
       "  1x2",
       ValueKind::kNumber,
       "1x2",
       false,
       false,
       "not a number"},
      {"date", 0x03, {"D", 'D', 8}, "20000229", ValueKind::kDate, "20000229"},
      {"date blank", 0x03, {"D", 'D', 8}, "        ", ValueKind::kDate, "", true},
      {"date null marker", 0x03, {"D", 'D', 8}, "00000000", ValueKind::kDate, "", false, true},
      {"date of 9s",
       0x03,
       {"D", 'D', 8},
       "99999999",
       ValueKind::kDate,
       "99999999",
       false,
       false,
       "not a date"},
      {"date not in a leap year",
       0x03,
       {"D", 'D', 8},
       "19000229",
       ValueKind::kDate,
       "19000229",
       false,
       false,
       "not a date"},
      {"logical true", 0x03, {"L", 'L', 1}, "y", ValueKind::kLogical, "T"},
      {"logical false", 0x03, {"L", 'L', 1}, "N", ValueKind::kLogical, "F"},
      {"logical ?", 0x03, {"L", 'L', 1}, "?", ValueKind::kLogical, "", true},
      {"logical blank", 0x03, {"L", 'L', 1}, " ", ValueKind::kLogical, "", true},
      {"logical damaged",
       0x03,
       {"L", 'L', 1},
       "x",
       ValueKind::kLogical,
       "x",
       false,
       false,
       "not a logical"},
      {"memo link", 0x83, {"M", 'M', 10}, "        12", ValueKind::kMemo, "", false, false, "", 12},
      {"memo none", 0x83, {"M", 'M', 10}, "          ", ValueKind::kMemo, ""},
      {"memo NULs", 0x83, {"M", 'M', 10}, std::string(10, '\0'), ValueKind::kMemo, ""},
      {"memo negative",
       0x83,
       {"M", 'M', 10},
       "        -3",
       ValueKind::kMemo,
       "        -3",
       false,
       false,
       "negative memo link"},
      {"memo letters",
       0x83,
       {"M", 'M', 10},
       "      12ab",
       ValueKind::kMemo,
       "      12ab",
       false,
       false,
       "not a block number"},
      {"memo binary link",
       0x30,
       {"M", 'M', 4},
       Le(7, 4),
       ValueKind::kMemo,
       "",
       false,
       false,
       "",
       7},
      {"integer", 0x30, {"I", 'I', 4}, Le(static_cast<uint32_t>(-7), 4), ValueKind::kInteger, "-7"},
      {"integer zero", 0x30, {"I", 'I', 4}, Le(0, 4), ValueKind::kInteger, "0"},
      {"double", 0x30, {"B", 'B', 8}, Le(pi_bits, 8), ValueKind::kDouble, "3.141592653589793"},
      {"double not finite",
       0x30,
       {"B", 'B', 8},
       Le(0x7FF0000000000000ull, 8),
       ValueKind::kDouble,
       Le(0x7FF0000000000000ull, 8),
       false,
       false,
       "not a finite number"},
      {"B memo link outside Visual FoxPro",
       0x8B,
       {"B", 'B', 10},
       "         5",
       ValueKind::kMemo,
       "",
       false,
       false,
       "",
       5},
      {"currency", 0x30, {"Y", 'Y', 8}, Le(123456, 8), ValueKind::kCurrency, "12.3456"},
      {"currency negative",
       0x30,
       {"Y", 'Y', 8},
       Le(static_cast<uint64_t>(-5000), 8),
       ValueKind::kCurrency,
       "-0.5000"},
      {"currency largest",
       0x30,
       {"Y", 'Y', 8},
       Le(0x8000000000000000ull, 8),
       ValueKind::kCurrency,
       "-922337203685477.5808"},
      {"datetime",
       0x30,
       {"T", 'T', 8},
       Le(2459341, 4) + Le((7 * 3600 + 8 * 60 + 9) * 1000, 4),
       ValueKind::kDateTime,
       "2021-05-06T07:08:09"},
      {"datetime with ms",
       0x30,
       {"T", 'T', 8},
       Le(2451545, 4) + Le(1, 4),
       ValueKind::kDateTime,
       "2000-01-01T00:00:00.001"},
      {"datetime blank", 0x30, {"T", 'T', 8}, std::string(8, '\0'), ValueKind::kDateTime, "", true},
      {"datetime damaged",
       0x30,
       {"T", 'T', 8},
       Le(2451545, 4) + Le(86400000, 4),
       ValueKind::kDateTime,
       Le(2451545, 4) + Le(86400000, 4),
       false,
       false,
       "not a date and time"},
      {"general", 0x30, {"G", 'G', 4}, Le(9, 4), ValueKind::kMemo, "", false, false, "", 9},
      {"varchar full", 0x32, {"V", 'V', 4}, "abcd", ValueKind::kText, "abcd"},
      {"varbinary full",
       0x32,
       {"Q", 'Q', 3},
       std::string("\0\1\2", 3),
       ValueKind::kBytes,
       std::string("\0\1\2", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DbfSpec s;
    s.version = c.version;
    s.fields = {c.field};
    TableHeader h;
    HeaderProblem p;
    ASSERT_TRUE(ParseTableHeader(DbfBytes(s), h, p)) << p.what;
    // The space is the deletion byte of a live record; it comes before the first field, so the
    // bytes of c.raw start at offset 1.
    const std::string record = " " + c.raw;
    const FieldValue v = ReadField(h, h.fields[0], record);
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.text, c.text);
    EXPECT_EQ(v.blank, c.blank);
    EXPECT_EQ(v.null, c.null);
    EXPECT_EQ(v.memo_block, c.block);
    if (c.damage.empty()) {
      EXPECT_EQ(v.damage, "");
    } else {
      EXPECT_NE(v.damage.find(c.damage), std::string::npos) << v.damage;
    }
  }
}

// A Visual FoxPro table with nullable fields and a varchar: which bits of _NullFlags
// make which value null, and the varchar's length in its last byte.
TEST(FieldValues, NullFlagsCoverEveryNullableField) {
  DbfSpec s;
  s.version = 0x32;
  s.backlink = 263;
  s.fields = {{"C", 'C', 3, 0, 0x02}, {"N", 'N', 3, 0, 0x02}, {"I", 'I', 4},
              {"V", 'V', 5, 0, 0x02}, {"D", 'D', 8, 0, 0x02}, {"_NullFlags", '0', 1, 0, 0x05}};
  TableHeader h;
  HeaderProblem p;
  ASSERT_TRUE(ParseTableHeader(DbfBytes(s), h, p)) << p.what;
  // Bits: C 0, N 1, V null 2, V length 3, D 4.
  auto record = [&](uint8_t flags, std::string v) {
    // v has to be exactly five bytes, the width of V, or D and the flags would be read from the
    // wrong place. The whole record is 1 + 3 + 3 + 4 + 5 + 8 + 1 = 25 bytes.
    return " abc" + std::string("  5") + Le(3, 4) + v + "20200101" + std::string(1, flags);
  };
  struct Row {
    uint8_t flags;
    std::string v;
    const char* nulls;  // one letter per field C N I V D: n null, - not
    std::string v_text;
  } rows[] = {
      {0x00, "hello", "-----", "hello"}, {0x1F & ~0x08, "hello", "nn-nn", ""},
      {0x01, "hello", "n----", "hello"}, {0x08, std::string("hi\0\0\2", 5), "-----", "hi"},
      {0x10, "hello", "----n", "hello"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    const std::string rec = record(r.flags, r.v);
    ASSERT_EQ(rec.size(), h.record_length);
    for (size_t i = 0; i < 5; ++i) {
      const FieldValue v = ReadField(h, h.fields[i], rec);
      EXPECT_EQ(v.null, r.nulls[i] == 'n') << h.fields[i].name;
      if (v.null) {
        EXPECT_EQ(v.text, "");
      }
      EXPECT_EQ(v.damage, "");
    }
    if (r.nulls[3] != 'n') {
      EXPECT_EQ(ReadField(h, h.fields[3], rec).text, r.v_text);
    }
  }
  // A varchar length that does not fit its field is damage, and its bytes are kept.
  const std::string bad = record(0x08, std::string("hi\0\0\7", 5));
  // The length byte itself stays in the text here, so all five bytes come back, where the sound
  // row with length 2 gave just hi.
  const FieldValue v = ReadField(h, h.fields[3], bad);
  EXPECT_NE(v.damage.find("stored length 7"), std::string::npos) << v.damage;
  EXPECT_EQ(v.text, std::string("hi\0\0\7", 5));
}

// python3-dbf's tables give each field the bit of its position and size _NullFlags by
// the number of fields (naming it in capitals); Visual FoxPro's count only the fields
// that may be null. Both are read as their writer meant.
TEST(FieldValues, NullFlagsByPositionAsPython3DbfWritesThem) {
  struct Case {
    const char* name;
    int flags_length;
    int bit_of_d;  // the bit that makes D null
  } cases[] = {
      {"_NULLFLAGS", 2, 9},  // 10 fields: two bytes, D is field 9 (from 0)
      {"_NullFlags", 1, 1},  // the second nullable field
      {"_nullflags", 2, 9},  // sized by position: read by position whatever its name
  };
  // Only C and D may be null, with eight plain fields between them, so the two ways of counting
  // disagree on D: 9 by position, 1 among the nullable. Two nullable fields would need only one
  // byte, so a length of two shows that positions were counted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DbfSpec s;
    s.version = 0x30;
    s.fields = {{"C", 'C', 1, 0, 0x02}};
    for (int i = 0; i < 8; ++i) s.fields.push_back({"X" + std::to_string(i), 'C', 1});
    s.fields.push_back({"D", 'D', 8, 0, 0x02});
    s.fields.push_back({c.name, '0', c.flags_length, 0, 0x05});
    TableHeader h;
    HeaderProblem p;
    ASSERT_TRUE(ParseTableHeader(DbfBytes(s), h, p)) << p.what;
    std::string flags(static_cast<size_t>(c.flags_length), '\0');
    // Sets D's bit alone: bit 9 is value 2 in byte 1, bit 1 is value 2 in byte 0. In the two-byte
    // cases a reader counting nullable fields would look at bit 1, find it clear and take D as not
    // null.
    flags[c.bit_of_d / 8] = static_cast<char>(1 << (c.bit_of_d % 8));
    const std::string rec = " c" + std::string(8, 'x') + "20200101" + flags;
    ASSERT_EQ(rec.size(), h.record_length);
    EXPECT_TRUE(ReadField(h, h.fields[9], rec).null);
    EXPECT_FALSE(ReadField(h, h.fields[0], rec).null);
  }
}

TEST(FieldValues, LongCharacterFieldIsReadWhole) {
  DbfSpec s;
  // 300 does not fit in one length byte: it is 1 * 256 + 44, with the 1 in the place where a
  // number gives its decimals.
  s.fields = {{"LONG", 'C', 300, 1}, {"N", 'N', 3}};
  TableHeader h;
  HeaderProblem p;
  ASSERT_TRUE(ParseTableHeader(DbfBytes(s), h, p));
  const std::string text = std::string(299, 'x') + "y";
  const std::string rec = " " + text + " 42";
  // The y is byte 300 of the field, so a text cut short would miss it. N reads 42 only if its
  // offset counts all 300 bytes and not 44.
  EXPECT_EQ(ReadField(h, h.fields[0], rec).text, text);
  EXPECT_EQ(ReadField(h, h.fields[1], rec).text, "42");
}

TEST(FieldValues, DeletionByte) {
  // The first byte alone decides. X and NUL are reported as damage rather than taken for live or
  // deleted.
  EXPECT_EQ(DeletionOf(" abc"), Deletion::kLive);
  EXPECT_EQ(DeletionOf("*abc"), Deletion::kDeleted);
  EXPECT_EQ(DeletionOf("Xabc"), Deletion::kDamaged);
  EXPECT_EQ(DeletionOf(std::string(1, '\0')), Deletion::kDamaged);
}

TEST(FieldValues, NumberRulesSharedWithTheChecker) {
  // A null pointer means no problem, and a blank field has none.
  EXPECT_EQ(NumberProblem("   12"), nullptr);
  EXPECT_EQ(NumberProblem("     "), nullptr);
  // Blanks may stand before the digits but not after them, a sign may not stand between them, and
  // an exponent needs digits of its own.
  EXPECT_STREQ(NumberProblem("12   "), "a number that is not right-aligned");
  EXPECT_STREQ(NumberProblem("  1-2"), "not a number");
  EXPECT_STREQ(NumberProblem("   1e"), "not a number");
  // Digits on one side of the point are enough, but a lone point is no number.
  EXPECT_TRUE(IsNumberText("-.5"));
  EXPECT_TRUE(IsNumberText("+1.5E+10"));
  EXPECT_FALSE(IsNumberText("."));
  // The marker must fill the field with stars; a digit or a blank among them rules it out.
  EXPECT_TRUE(IsNumberNullMarker("*****"));
  EXPECT_FALSE(IsNumberNullMarker("  *1*"));
}

}  // namespace
}  // namespace qv::formats
