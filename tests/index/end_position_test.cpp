// The end position of a table whose keys end with the record number in six digits, at
// the largest table such keys can index (999,999 records): every walk that reaches the
// end position (RecNo 1,000,000) must get there without asking the key maker for a key
// it cannot make.
#include <gtest/gtest.h>

#include <cstdio>

#include "index/index_build.h"
#include "index/index_sets.h"
#include "index/key_lookup.h"
#include "table/navigation.h"
#include "tests/support/index_test.h"

namespace qv::test {
namespace {

constexpr int32_t kMostRecords = 999999;

// The field, then the record number right-aligned in six places (seven digits make a
// key one character too long, which the engine refuses).
std::string NumberedKey() {
  char number[16];
  std::snprintf(number, sizeof number, "%6d", RecNo());
  return FieldKey(1)() + number;
}

class EndPositionTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    // NAME C(1): record r holds 'A' + r % 26; written in one piece.
    DbfSpec spec;
    spec.fields.push_back({"NAME", 'C', 1});
    spec.records.reserve(kMostRecords);
    for (int32_t r = 1; r <= kMostRecords; ++r)
      spec.records.push_back(std::string{' ', char('A' + r % 26)});
    WriteDbf("BIG.DBF", spec);
    USE("BIG");
    Index_On(NumberedKey, "BIG");
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    Set_Index_To(NumberedKey, "BIG", 1);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  }
  // The table on the end position, no error.
  static void ExpectAtEnd(const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(ErrorCode(), 0) << ErrorText();
    EXPECT_TRUE(dEOF());
    EXPECT_EQ(RecNo(), kMostRecords + 1);
  }
  // The first record in key order: the lowest-numbered 'A', record 26.
  static void ExpectTop(const char* step) {
    SCOPED_TRACE(step);
    GoTop();
    EXPECT_EQ(ErrorCode(), 0) << ErrorText();
    EXPECT_EQ(RecNo(), 26);
  }
};

TEST_F(EndPositionTest, WalksReachTheEndPositionOfTheLargestTable) {
  GoBottom();
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  EXPECT_EQ(RecNo(), 999985);  // the last record holding Z
  SKIP(1);
  ExpectAtEnd("SKIP past the last key");

  // A filter no record passes: the walk from the top runs into the end position.
  Set_Filter_To([] { return false; });
  GoTop();
  ExpectAtEnd("GoTop under a filter nothing passes");
  GoBottom();
  ExpectAtEnd("GoBottom under that filter");
  Set_Filter_To(nullptr);

  FIND("ZZ");
  EXPECT_FALSE(Found());
  ExpectAtEnd("FIND of a missing key");

  // Opened and rebuilt while the table stands there.
  Set_Index_To(NumberedKey, "BIG", 1);
  EXPECT_EQ(ErrorCode(), 0) << ErrorText();
  ExpectTop("reopened on the end position");
  GoBottom();
  SKIP(1);
  ExpectAtEnd("SKIP from the last key again");
  REINDEX();
  EXPECT_EQ(ErrorCode(), 0) << ErrorText();
  ExpectTop("rebuilt on the end position");
}

}  // namespace
}  // namespace qv::test
