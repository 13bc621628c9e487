// FIND, the key transformations, and navigation in key order through the table engine.
#include "index/key_lookup.h"

#include <gtest/gtest.h>

#include "index/index_build.h"
#include "index/index_sets.h"
#include "index/key_maker.h"
#include "table/navigation.h"
#include "tests/support/index_test.h"

namespace qv::test {
namespace {

class KeyLookupTest : public IndexTest {
 protected:
  // Opens T.DBF with the keys and an index on NAME built and opened with `options`.
  void Open(const std::vector<std::string>& keys, int width, const std::string& options = "T",
            const std::vector<int>& deleted = {}) {
    WriteKeys("T.DBF", keys, width, deleted);
    USE("T");
    Index_On(FieldKey(1), options);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    Set_Index_To(FieldKey(1), options, 1);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  }
  // Record numbers from GoTop to the end.
  std::vector<int32_t> Forward() {
    std::vector<int32_t> out;
    for (GoTop(); !dEOF() && out.size() < 100; SKIP(1)) out.push_back(RecNo());
    return out;
  }
  std::vector<int32_t> Backward() {
    std::vector<int32_t> out;
    GoBottom();
    for (int guard = 0; guard < 100; ++guard) {
      out.push_back(RecNo());
      SKIP(-1);
      if (dBOF()) break;
    }
    return out;
  }
};

TEST_F(KeyLookupTest, SoundexCodes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Robert", "R163"}, {"Tymczak", "T522"}, {"Pfister", "P236"},
      {"lee", "L000"},    {"Smith", "S530"},   {"Smyth", "S530"},
      {"", "0000"},       {"9-ab", "9100"},    {"Ashcraft", "A226"}};
  for (const auto& [text, code] : cases) EXPECT_EQ(SoundexCode(text), code) << text;
  EXPECT_EQ(ComplementKey(std::string("\x00\x7f\xff", 3)), std::string("\xff\x80\x00", 3));
}

TEST_F(KeyLookupTest, FindLandsOnTheFirstVisibleMatch) {
  Open({"SMYTH", "SMITH", "SMALL", "JONES"}, 5);
  struct Case {
    std::string key;
    bool found;
    int32_t rec;
  };
  const std::vector<Case> cases = {
      {"SM", true, 3},   {"SMITH", true, 2}, {"SMITHERS", true, 2}, {"JO", true, 4},
      {"SMZ", false, 5}, {"A", false, 5},    {"ZZ", false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    GO(1);
    FIND(c.key);
    EXPECT_EQ(ErrorCode(), 0);
    EXPECT_EQ(Found(), c.found);
    EXPECT_EQ(RecNo(), c.rec);
    EXPECT_EQ(dEOF(), !c.found);
  }
  // An empty key does nothing.
  GO(2);
  FIND("");
  EXPECT_FALSE(Found());
  EXPECT_EQ(RecNo(), 2);
  // After landing on the first key the index stands at its beginning.
  FIND("JONES");
  EXPECT_TRUE(dBOF());
  // From the end, SKIP -1 goes to the last key.
  FIND("NOPE");
  SKIP(-1);
  EXPECT_EQ(RecNo(), 1);
}

TEST_F(KeyLookupTest, FindSkipsHiddenRecords) {
  Open({"SMYTH", "SMITH", "SMALL"}, 5, "T", {3});
  Set_Filter_To([] { return !Deleted(); });
  FIND("SM");
  EXPECT_TRUE(Found());
  EXPECT_EQ(RecNo(), 2);
  Set_Filter_To([] { return false; });
  FIND("SM");
  EXPECT_FALSE(Found());
  EXPECT_TRUE(dEOF());
}

TEST_F(KeyLookupTest, NavigationFollowsKeyOrderBothWays) {
  Open({"D", "B", "B", "A", "C", "B"}, 1);
  const std::vector<int32_t> order = {4, 2, 3, 6, 5, 1};
  EXPECT_EQ(Forward(), order);
  EXPECT_EQ(Backward(), std::vector<int32_t>(order.rbegin(), order.rend()));
  // SKIP 1 on the last key takes the end position; a second one is refused.
  GoBottom();
  SKIP(1);
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(RecNo(), 7);
  // GO then SKIP continues from that record's place in key order.
  GO(3);
  SKIP(1);
  EXPECT_EQ(RecNo(), 6);
  SKIP(-2);
  EXPECT_EQ(RecNo(), 2);
}

TEST_F(KeyLookupTest, GoOutOfRangeStandsAtTheEndOfTheKeyOrder) {
  Open({"D", "B", "A", "C"}, 1);
  // Key order 3, 2, 4, 1. Whatever record stood current before the GO, the
  // next move starts from the end of the key order.
  NonFatalErrors quiet;
  for (int32_t n : {0, 5, -1}) {
    GO(2);
    GO(n);
    EXPECT_EQ(ErrorCode(), 212) << n;
    EXPECT_TRUE(dEOF()) << n;
    EXPECT_EQ(RecNo(), 5) << n;
    DeleteRec();
    GO(2);
    EXPECT_FALSE(Deleted()) << n;
    GO(n);
    SKIP(-1);
    EXPECT_EQ(RecNo(), 1) << n;
    GO(n);
    SKIP(-2);
    EXPECT_EQ(RecNo(), 4) << n;
  }
}

TEST_F(KeyLookupTest, DescendingIndexRunsFromTheLargestKey) {
  Open({"B1", "A1", "C1", "B2"}, 2, "T DESCENDING");
  EXPECT_EQ(Forward(), (std::vector<int32_t>{3, 4, 1, 2}));
  FIND("B");
  EXPECT_TRUE(Found());
  EXPECT_EQ(RecNo(), 4);
  FIND("A1");
  EXPECT_EQ(RecNo(), 2);
}

TEST_F(KeyLookupTest, SoundexIndexFindsBySound) {
  Open({"Jones ", "Smith ", "Baker ", "Smithe"}, 6, "names soundex");
  FIND("Smyth");
  EXPECT_TRUE(Found());
  EXPECT_EQ(RecNo(), 2);
  SKIP(1);
  EXPECT_EQ(RecNo(), 4);
  FIND("Jonas");
  EXPECT_EQ(RecNo(), 1);
  FIND("Brown");
  EXPECT_FALSE(Found());
  // SOUNDEX governs when DESCENDING is given too: the plain code order.
  Index_On(FieldKey(1), "BOTH SOUNDEX DESCENDING");
  Set_Index_To(FieldKey(1), "BOTH SOUNDEX DESCENDING", 1);
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_EQ(Forward(), (std::vector<int32_t>{3, 1, 2, 4}));
}

TEST_F(KeyLookupTest, FindWithoutTableOrIndex) {
  FatalErrorsOff();
  FIND("X");
  EXPECT_EQ(ErrorCode(), 215);
  EXPECT_EQ(ErrorText(), "[FIND]");
  WriteKeys("T.DBF", {"A"});
  USE("T");
  FIND("X");
  EXPECT_EQ(ErrorCode(), 221);
  EXPECT_NE(ErrorText().find("Index not open. while searching for \"X\" in "), std::string::npos);
  EXPECT_FALSE(Found());
}

}  // namespace
}  // namespace qv::test
