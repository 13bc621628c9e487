/*
 * Checks reading and writing one field of a chosen record in the table file, with field 0 standing
 * for the deletion flag. The fixture opens a two-record table at record 1 for each test. The write
 * test patches a copy of the earlier file bytes, so a stray write anywhere shows up.
 */
#include "table/peek_poke.h"

#include <gtest/gtest.h>

#include "table/fields.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

using test::DbfSpec;
using test::ReadFileBytes;
using test::WriteDbf;

// A record takes 10 bytes: flag, six of NAME, three of QTY.
const DbfSpec kItems{{{"NAME", 'C', 6}, {"QTY", 'N', 3}}, {" apple  12", "*pear    3"}};

class PeekPokeTest : public test::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    WriteDbf("I.DBF", kItems);
    USE("I");
    ASSERT_EQ(ErrorCode(), 0);
  }
};

TEST_F(PeekPokeTest, PeekGivesTheStoredBytes) {
  struct Case {
    uint8_t field;
    int32_t record;
    std::string text;
  };
  const Case cases[] = {
      {1, 1, "apple "}, {2, 1, " 12"}, {0, 1, " "}, {0, 2, "*"}, {1, 2, "pear  "},
      {1, 0, ""},       {1, 3, ""},    {3, 1, ""},  {2, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + "/" + std::to_string(c.record));
    EXPECT_EQ(Peek(c.field, c.record), c.text);
    EXPECT_EQ(ErrorCode(), 0);
  }
}

TEST_F(PeekPokeTest, PokeWritesTheFieldOnlyAndLeavesTheRecordAlone) {
  const std::string before = ReadFileBytes("I.DBF");
  Poke("grapefruit", 1, 2);  // longer than the field: cut to 6
  Poke("*", 0, 1);
  Poke("zz", 3, 1);  // no such field: nothing
  Poke("zz", 1, 3);  // no such record: nothing
  EXPECT_EQ(ErrorCode(), 0);
  std::string after = ReadFileBytes("I.DBF");
  const DbfTable& t = CurrentArea()->table;
  std::string expect = before;
  // Record 2's NAME lies past the header, record 1's 10 bytes and its own flag byte.
  expect.replace(t.header_length + t.record_length + 1, 6, "grapef");
  expect[t.header_length] = '*';
  EXPECT_EQ(after, expect);
  // The current record, its buffer and the table's state did not move.
  EXPECT_EQ(RecNo(), 1);
  // Record 1's flag is now '*' in the file, while the buffer keeps the blank loaded earlier.
  EXPECT_FALSE(Deleted());
  EXPECT_EQ(FieldText(1), "apple ");
  EXPECT_EQ(t.state, UpdateState::kClean);
  EXPECT_EQ(Peek(1, 2), "grapef");
}

TEST_F(PeekPokeTest, WithoutATableRaises215) {
  Select(2);
  NonFatalErrors quiet;
  EXPECT_EQ(Peek(1, 1), "");
  EXPECT_EQ(ErrorCode(), 215);
  // Otherwise the 215 left by Peek would satisfy the check after Poke.
  ClearError();
  Poke("x", 1, 1);
  EXPECT_EQ(ErrorCode(), 215);
  EXPECT_EQ(ErrorText(), "No database in use [Poke]  WorkArea = 2");
}

}  // namespace
}  // namespace qv
