// A table without fields (header length 33, record length 1; shapefile attribute tables
// are like this): its records are their deletion flags, and every operation of the
// table engine works on it as on any other table.
#include <gtest/gtest.h>

#include "table/dbf_file.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/peek_poke.h"
#include "table/search.h"
#include "table/work_areas.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

using test::DbfSpec;
using test::ReadFileBytes;
using test::TableTest;
using test::WriteDbf;

class NoFieldsTest : public TableTest {};

TEST_F(NoFieldsTest, OpensWithItsRecordsAtAnySize) {
  // 0 records (33 bytes, 34 with the end mark), and 32 records without an end mark:
  // 65 bytes, the size that a header with fields cannot have.
  for (int count : {0, 1, 32, 40}) {
    for (bool eof_mark : {true, false}) {
      SCOPED_TRACE(std::to_string(count) + (eof_mark ? " with" : " without") + " end mark");
      DbfSpec spec{{}, std::vector<std::string>(static_cast<size_t>(count), " ")};
      spec.eof_mark = eof_mark;
      const std::string bytes = WriteDbf("Z.DBF", spec);
      ASSERT_EQ(bytes.size(), 33u + static_cast<size_t>(count) + (eof_mark ? 1 : 0));
      DbfTable t;
      OpenDbf(t, "Z");
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      EXPECT_EQ(t.field_count, 0);
      EXPECT_EQ(t.record_length, 1);
      EXPECT_EQ(t.header_length, 33);
      EXPECT_EQ(t.record_count, count);
      EXPECT_EQ(NativeRecordSize(t), 1);
      CloseDbf(t);
      EXPECT_EQ(ReadFileBytes("Z.DBF"), bytes);
    }
  }
}

TEST_F(NoFieldsTest, NavigationDeletionSearchPeekAppendAndPack) {
  WriteDbf("Z.DBF", {{}, {" ", "*", " ", "*"}});
  uint8_t flag = 0;
  USE("Z", &flag, 1);
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  EXPECT_EQ(FieldCount(), 0);
  EXPECT_EQ(RecCount(), 4);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_FALSE(Deleted());
  SKIP(1);
  EXPECT_EQ(RecNo(), 2);
  EXPECT_TRUE(Deleted());
  GoBottom();
  EXPECT_EQ(RecNo(), 4);
  SKIP(1);
  EXPECT_TRUE(dEOF());
  GoTop();
  EXPECT_EQ(Peek(0, 2), "*");
  EXPECT_EQ(Peek(0, 3), " ");
  uint8_t field = 0;
  EXPECT_FALSE(Search(true, field, "A"));
  ClearRecord();
  EXPECT_FALSE(Deleted());
  GO(3);
  DeleteRec();
  GO(2);
  RecallRec();
  Append();
  EXPECT_EQ(RecCount(), 5);
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  CloseDatabases();
  EXPECT_EQ(ReadFileBytes("Z.DBF").substr(33), "  ** \x1A");

  USE("Z", &flag, 1);
  Pack();
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  EXPECT_EQ(RecCount(), 3);
  CloseDatabases();
  const std::string packed = ReadFileBytes("Z.DBF");
  EXPECT_EQ(packed.substr(33, 3), "   ");
  EXPECT_EQ(packed[4], 3);
}

}  // namespace
}  // namespace qv
