// The key texts of an index, parsed against a table's fields and made from a record's
// bytes without any table open.
#include "tools/tool/key_expression.h"

#include <gtest/gtest.h>

namespace qv::tool {
namespace {

TEST(KeyExpressionTest, KeysMadeFromRecordBytes) {
  // A record: deletion flag, NAME C 5, QTY N 3, BOUGHT D 8.
  const std::vector<KeyField> fields = {{"NAME", 1, 5}, {"QTY", 6, 3}, {"bought", 9, 8}};
  const std::string record = " apple 1219910517";
  struct Case {
    const char* text;
    uint32_t recno;
    const char* key;  // nullptr: refused
  };
  const Case cases[] = {
      {"NAME", 2, "apple"},
      {"upper(name)+RECNO()", 2, "APPLE     2"},
      {"UPPER( NAME )", 2, "APPLE"},
      {"QTY + NAME", 2, " 12apple"},
      {"BOUGHT", 2, "19910517"},  // names compared without regard to case
      {"RECNO()", 1234567, "1234567"},
      {"UPPER(NAME)+", 2, "APPLE"},
      {"NOPE", 2, nullptr},
      {"NAME+UPPER(NOPE)", 2, nullptr},
      {"", 2, nullptr},
      {"+", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KeyExpression key;
    std::string why;
    const bool ok = key.Parse(c.text, fields, "T.DBF", why);
    ASSERT_EQ(ok, c.key != nullptr) << why;
    if (!ok) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    const std::string made =
        key.Make(reinterpret_cast<const uint8_t*>(record.data()), record.size(), c.recno);
    EXPECT_EQ(made, c.key);
    if (c.recno < 1000000) {
      EXPECT_EQ(made.size(), key.Length());
    }
  }
}

TEST(KeyExpressionTest, BytesPastTheRecordAreBlanks) {
  KeyExpression key;
  std::string why;
  ASSERT_TRUE(key.Parse("NAME", {{"NAME", 1, 6}}, "T.DBF", why)) << why;
  const uint8_t cut[] = {' ', 'a', 'b'};
  EXPECT_EQ(key.Make(cut, sizeof cut, 1), "ab    ");
}

TEST(KeyExpressionTest, TheRefusalNamesTheFieldAndTable) {
  KeyExpression key;
  std::string why;
  ASSERT_FALSE(key.Parse("TITLE", {{"NAME", 1, 6}}, "PRGLIB.DBF", why));
  EXPECT_NE(why.find("\"TITLE\""), std::string::npos) << why;
  EXPECT_NE(why.find("PRGLIB.DBF"), std::string::npos) << why;
}

}  // namespace
}  // namespace qv::tool
