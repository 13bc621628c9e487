// The table header reader: every version it knows named in words, every other version
// refused by its byte, descriptors of the later formats (long character fields, field
// flags, _NullFlags, the 263-byte backlink) and damaged headers refused with a reason.
#include "formats/table_header.h"

#include <gtest/gtest.h>

#include "tests/support/dbf_maker.h"

namespace qv::formats {
namespace {

using test::DbfBytes;
using test::DbfSpec;
using test::FieldSpec;

// The other members keep their defaults, so a test can append fields or records before it turns
// the spec into bytes.
DbfSpec OneField(uint8_t version, FieldSpec f) {
  DbfSpec s;
  s.version = version;
  s.fields = {f};
  return s;
}

TEST(TableHeader, NamesEveryVersionItReads) {
  // In these rows a memo kind other than kNone is expected exactly where memo_field adds the NOTES
  // column.
  struct Case {
    uint8_t version;
    bool memo_field;
    const char* name;
    MemoKind memo;
  } cases[] = {
      {0x03, false, "dBASE III table", MemoKind::kNone},
      {0x83, true, "dBASE III table", MemoKind::kDbt3},
      {0x8B, true, "dBASE IV table", MemoKind::kDbt4},
      {0x8E, true, "dBASE IV SQL table", MemoKind::kDbt4},
      {0xFB, false, "FoxBASE table", MemoKind::kNone},
      {0xF5, true, "FoxPro 2 table", MemoKind::kFpt},
      {0x30, true, "Visual FoxPro table", MemoKind::kFpt},
      {0x31, false, "Visual FoxPro table with autoincrement fields", MemoKind::kNone},
      {0x32, false, "Visual FoxPro table with varchar or varbinary fields", MemoKind::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DbfSpec s = OneField(c.version, {"NAME", 'C', 10});
    if (c.memo_field) s.fields.push_back({"NOTES", 'M', 10});
    s.records = {" abc"};
    TableHeader h;
    HeaderProblem p;
    ASSERT_TRUE(ParseTableHeader(DbfBytes(s), h, p)) << p.what;
    EXPECT_EQ(FormatName(h), c.name);
    EXPECT_EQ(h.memo, c.memo);
    EXPECT_EQ(h.record_count, 1u);
    EXPECT_EQ(h.fields[0].name, "NAME");
    // Offsets count from the start of the record, whose first byte is the deletion mark, so the
    // first field begins at 1.
    EXPECT_EQ(h.fields[0].offset, 1u);
  }
  TableHeader h;
  HeaderProblem p;
  DbfSpec s = OneField(0x8B, {"NAME", 'C', 10});
  s.fields.push_back({"NOTES", 'M', 10});
  ASSERT_TRUE(ParseTableHeader(DbfBytes(s), h, p));
  // The memo kind is an argument of its own: the same 0x8B header is described with either memo
  // format, whatever h.memo holds.
  EXPECT_EQ(Describe(h, MemoKind::kDbt4), "dBASE IV table with a dBASE IV memo file");
  EXPECT_EQ(Describe(h, MemoKind::kDbt3), "dBASE IV table with a dBASE III memo file");
}

TEST(TableHeader, OtherVersionsAreRefusedByTheirByte) {
  for (uint8_t v : {0x00, 0x04, 0x05, 0x43, 0x7B, 0x8C, 0xCB, 0xE5, 0xFF}) {
    DbfSpec s = OneField(v, {"NAME", 'C', 10});
    TableHeader h;
    HeaderProblem p;
    EXPECT_FALSE(ParseTableHeader(DbfBytes(s), h, p));
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", v);
    EXPECT_NE(p.what.find(std::string("version byte ") + hex), std::string::npos) << p.what;
    // The count-and-character constructor keeps the 0x00 case as a string of one byte; built from
    // a C string it would be empty.
    EXPECT_EQ(p.found, std::string(1, static_cast<char>(v)));
  }
}

TEST(TableHeader, OlderLayout) {
  // Version 0x02: 16-bit count, 16-byte descriptors from offset 8, 521-byte header.
  std::string b(521, '\0');
  b[0] = 0x02;
  b[1] = 3;  // records
  b[3] = 12, b[4] = 31, b[5] = 95;
  b[6] = 1 + 5;
  b.replace(8, 4, "NAME");
  // Within a 16-byte descriptor the type is at offset 11 and the length at 12. The end mark
  // follows the only descriptor, at 8 + 16 = 24.
  b[8 + 11] = 'C';
  b[8 + 12] = 5;
  b[8 + 16] = 0x0D;
  TableHeader h;
  HeaderProblem p;
  ASSERT_TRUE(ParseTableHeader(b, h, p)) << p.what;
  EXPECT_TRUE(h.old_layout);
  EXPECT_EQ(h.record_count, 3u);
  EXPECT_EQ(h.header_length, 521u);
  EXPECT_EQ(h.update_year, 1995);
  EXPECT_EQ(h.update_month, 12);
  ASSERT_EQ(h.fields.size(), 1u);
  EXPECT_EQ(h.fields[0].length, 5u);
  EXPECT_EQ(FormatName(h), "dBASE II table");
  // The version byte alone is enough to learn the header size, here 8 + 32 * 16 + 1 = 521.
  EXPECT_EQ(TableHeaderBytes(b.substr(0, 1)), 521u);
}

TEST(TableHeader, LongCharacterFieldKeepsItsHighByteInTheDecimals) {
  DbfSpec s = OneField(0x03, {"LONGTEXT", 'C', 300, 1});  // 300 = 44 + 256 * 1
  s.fields.push_back({"N", 'N', 5});
  TableHeader h;
  HeaderProblem p;
  ASSERT_TRUE(ParseTableHeader(DbfBytes(s), h, p)) << p.what;
  EXPECT_EQ(h.fields[0].length, 300u);
  EXPECT_EQ(h.fields[0].decimals, 0u);
  EXPECT_TRUE(h.fields[0].long_character);
  // The deletion mark and 300 characters put N at 301, and its 5 bytes bring the record to 306.
  // With the low byte alone, 44, these would be 45 and 50.
  EXPECT_EQ(h.fields[1].offset, 301u);
  EXPECT_EQ(h.record_length, 306u);
}

TEST(TableHeader, VisualFoxProFlagsBacklinkAndNullFlags) {
  DbfSpec s;
  s.version = 0x30;
  s.backlink = 263;
  s.table_flags = 0x02;
  // The fifth value holds the field flags: 0x01 system, 0x02 nullable, 0x04 binary, so 0x05 marks
  // a system field that is also binary.
  s.fields = {{"NAME", 'C', 10, 0, 0x02},
              {"V", 'V', 6, 0, 0x02},
              {"I", 'I', 4},
              {"M", 'M', 4, 0, 0x04},
              {"_NullFlags", '0', 1, 0, 0x05}};
  TableHeader h;
  HeaderProblem p;
  ASSERT_TRUE(ParseTableHeader(DbfBytes(s), h, p)) << p.what;
  EXPECT_EQ(h.header_length, 32u + 5 * 32 + 1 + 263);
  EXPECT_TRUE(h.visual_foxpro);
  EXPECT_EQ(h.memo, MemoKind::kFpt);
  // The index of _NullFlags in fields. Its bits are handed out in field order: NAME takes bit 0, V
  // takes bit 1 for null and bit 2 for its length. A field without the nullable flag gets -1.
  EXPECT_EQ(h.null_flags, 4);
  EXPECT_EQ(h.fields[0].null_bit, 0);
  EXPECT_EQ(h.fields[1].null_bit, 1);
  EXPECT_EQ(h.fields[1].length_bit, 2);
  EXPECT_EQ(h.fields[2].null_bit, -1);
  EXPECT_TRUE(h.fields[3].Binary());
  EXPECT_TRUE(h.fields[4].System());
  EXPECT_FALSE(h.fields[0].System());
}

TEST(TableHeader, DamagedHeadersAreRefusedWithTheReason) {
  const DbfSpec base = OneField(0x03, {"NAME", 'C', 10});
  const std::string good = DbfBytes(base);
  struct Case {
    const char* what;
    std::string bytes;
    const char* expect;
  };
  // Changes one byte in a copy of the good table, so a case built with it has a single cause for
  // its refusal.
  auto with = [&](size_t at, char c) {
    std::string b = good;
    b[at] = c;
    return b;
  };
  // Offsets in the good table: high byte of the header length at 9, low byte of the record length
  // at 10 (true value 1 + 10 = 11), descriptor at 32 with its type at 43, end mark at 64. With
  // 0x7F at 9 the header length of 65 becomes 0x7F41, or 32577, far past the end of the file.
  Case cases[] = {
      {"empty", "", "empty"},
      {"short", good.substr(0, 20), "shorter than a table header"},
      {"record length", with(10, 20), "record length 20 but the fields add up to 11"},
      {"no end mark", with(64, ' '), "do not end with 0x0D"},
      {"header length past the file", with(9, 0x7F), "shorter than its header length"},
      {"unknown type", with(32 + 11, 'X'), "the type 'X'"},
      {"date length", DbfBytes(OneField(0x03, {"D", 'D', 6})), "of type D has the length 6"},
      {"zero length", DbfBytes(OneField(0x03, {"C", 'C', 0})), "has the length 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableHeader h;
    HeaderProblem p;
    EXPECT_FALSE(ParseTableHeader(c.bytes, h, p));
    EXPECT_NE(p.what.find(c.expect), std::string::npos) << p.what;
  }
}

TEST(TableHeader, ANullFlagsFieldTooShortForItsFlagsIsRefused) {
  DbfSpec s;
  s.version = 0x30;
  // Nine nullable fields of fixed length need nine bits, one more than a one-byte _NullFlags field
  // holds.
  for (int i = 0; i < 9; ++i) s.fields.push_back({"F" + std::to_string(i), 'C', 1, 0, 0x02});
  s.fields.push_back({"_NullFlags", '0', 1, 0, 0x05});
  TableHeader h;
  HeaderProblem p;
  EXPECT_FALSE(ParseTableHeader(DbfBytes(s), h, p));
  EXPECT_NE(p.what.find("1 bytes for 9 flags"), std::string::npos) << p.what;
}

}  // namespace
}  // namespace qv::formats
