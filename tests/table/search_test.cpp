#include "table/search.h"

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

using test::DbfSpec;
using test::WriteDbf;

// NAME C10, CITY C8, QTY N3: record length 22.
const DbfSpec kPeople{
    {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"QTY", 'N', 3}},
    {
        " Jones     Leeds    1",            // 1
        " Smith     York     2",            // 2
        "*Brown     Smithton 3",            // 3 deleted
        " Black     Smith    4",            // 4
        " Ann Marie Perth    5",            // 5
        " AnnMARIE  Bath    \x81\x81\x81",  // 6
        " Long Wordsmith    77",            // 7: NAME ends in "Word", CITY "smith"
        " Carl      XYorktow  8",           // 8: matches ending at the field's and record's end
    }};

class SearchTest : public test::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    WriteDbf("P.DBF", kPeople);
    USE("P");
    ASSERT_EQ(ErrorCode(), 0);
  }
};

TEST_F(SearchTest, FindsTheFirstPlaceInsideOneField) {
  struct Case {
    std::string text;
    uint8_t start_field;
    bool from_top;
    int32_t from_record;  // current record before a search that is not from the top
    uint8_t field;        // 0: nothing found
    int32_t record;
  };
  const Case cases[] = {
      {"smith", 0, true, 0, 1, 2},      // any case, first in file order
      {"smith", 2, true, 0, 2, 3},      // only CITY: the deleted record is visible
      {"smith", 0, false, 3, 2, 4},     // after the current record
      {"SMITH  ", 0, true, 0, 1, 2},    // trailing blanks do not count
      {"ann marie", 0, true, 0, 1, 5},  // a text of two words, blank included
      {"annmarie", 0, true, 0, 1, 6},
      {"\x9a\x9a", 3, true, 0, 3, 6},   // accented letters match their capitals
      {"wordsmith", 0, true, 0, 0, 0},  // begins in one field and ends in the next
      {"towx", 0, true, 0, 0, 0},
      {"yorktow  8", 0, true, 0, 0, 0},  // runs from CITY into QTY
      {"xyorktow", 2, true, 0, 2, 8},    // ends on the field's last byte
      {"  8", 3, true, 0, 3, 8},         // ends on the record's last byte
      {"smithy", 0, true, 0, 0, 0},      // longest word present, whole text not
      {"", 0, true, 0, 0, 0},
      {"   ", 0, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GO(c.from_top ? 1 : c.from_record);
    uint8_t field = c.start_field;
    bool found = Search(c.from_top, field, c.text);
    EXPECT_EQ(found, c.field != 0);
    EXPECT_EQ(field, c.field);
    if (c.field != 0) {
      EXPECT_EQ(RecNo(), c.record);
    }
  }
}

TEST_F(SearchTest, NothingFoundLeavesTheCurrentRecordCurrent) {
  Set_Filter_To([] { return RecNo() < 2 || RecNo() > 4; });
  GO(5);
  uint8_t field = 0;
  EXPECT_FALSE(Search(true, field, "smith"));  // only in records the filter hides
  EXPECT_EQ(RecNo(), 5);
  EXPECT_EQ(field, 0);
}

TEST_F(SearchTest, TheHookDecidesWhichMatchCounts) {
  std::vector<int32_t> asked;
  SetSearchHook([&] {
    asked.push_back(RecNo());
    SearchAccept() = RecNo() == 4;
  });
  uint8_t field = 0;
  EXPECT_TRUE(Search(true, field, "smith"));
  EXPECT_EQ(RecNo(), 4);
  EXPECT_EQ(field, 2);
  EXPECT_EQ(asked, (std::vector<int32_t>{2, 3, 4}));
}

TEST_F(SearchTest, EscapeEndsTheSearch) {
  EnableEscape();
  GO(2);
  headless::PushKey('a');
  headless::PushKey(27);
  uint8_t field = 0;
  EXPECT_FALSE(Search(true, field, "xyorktow"));
  EXPECT_EQ(LastKey(), 27);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(headless::PendingInput(), 0u);
  // Without a key waiting the next search runs and LastKey goes back to 0.
  EXPECT_TRUE(Search(true, field, "xyorktow"));
  EXPECT_EQ(LastKey(), 0);
}

TEST_F(SearchTest, WithoutATableRaises215) {
  Select(9);
  NonFatalErrors quiet;
  uint8_t field = 1;
  EXPECT_FALSE(Search(true, field, "x"));
  EXPECT_EQ(ErrorCode(), 215);
  EXPECT_EQ(field, 0);
}

// Records of 100 bytes: 655 of them fill one piece of 65520 bytes, so records 655 and
// 656 lie on both sides of the first piece boundary.
class SearchPiecesTest : public test::TableTest {
 protected:
  void Make(const std::vector<std::pair<int, std::string>>& texts, int count) {
    DbfSpec s{{{"A", 'C', 50}, {"B", 'C', 49}}, {}};
    for (int i = 1; i <= count; ++i) s.records.push_back(" " + std::string(99, '.'));
    for (const auto& [rec, text] : texts)
      s.records[rec - 1].replace(100 - text.size(), text.size(), text);
    WriteDbf("BIG.DBF", s);
    USE("BIG");
    ASSERT_EQ(ErrorCode(), 0);
  }
};

TEST_F(SearchPiecesTest, MatchesAtBothSidesOfAPieceBoundaryAreFound) {
  // "needle" at the very end of record 655 (last bytes of piece 1) and of 656.
  Make({{655, "needle"}, {656, "Needle"}, {1400, "NEEDLE"}}, 1500);
  std::vector<int32_t> found;
  SetSearchHook([&] { found.push_back(RecNo()); });  // never accepts: visits every match
  uint8_t field = 0;
  EXPECT_FALSE(Search(true, field, "needle"));
  EXPECT_EQ(found, (std::vector<int32_t>{655, 656, 1400}));
}

TEST_F(SearchPiecesTest, TheWordIsFoundAtEveryPlaceOfAField) {
  // Record r holds the word at offset (r - 1) % 45 of field A, in changing case, and a
  // near miss after it; every record must be reported once, in order.
  DbfSpec s{{{"A", 'C', 50}, {"B", 'C', 49}}, {}};
  const char* forms[] = {"quokka", "QUOKKA", "QuOkKa", "qUOKKa"};
  std::vector<int32_t> expect;
  for (int r = 1; r <= 900; ++r) {
    std::string rec = " " + std::string(99, 'k');
    rec.replace(1 + (r - 1) % 45, 6, forms[r % 4]);
    rec.replace(60, 6, "quokk.");
    s.records.push_back(rec);
    expect.push_back(r);
  }
  WriteDbf("ALL.DBF", s);
  USE("ALL");
  std::vector<int32_t> found;
  SetSearchHook([&] { found.push_back(RecNo()); });
  uint8_t field = 0;
  EXPECT_FALSE(Search(true, field, "Quokka"));
  EXPECT_EQ(found, expect);
}

TEST_F(SearchPiecesTest, NoFalseMatchAcrossRecordsOrPieces) {
  // "nee" ends record 655 and "dle" would begin 656 if the records ran together.
  DbfSpec s{{{"A", 'C', 99}}, {}};
  for (int i = 1; i <= 700; ++i) s.records.push_back(" " + std::string(99, '.'));
  s.records[654].replace(97, 3, "nee");
  s.records[655].replace(0, 4, " dle");
  WriteDbf("X.DBF", s);
  USE("X");
  uint8_t field = 0;
  EXPECT_FALSE(Search(true, field, "needle"));
  EXPECT_FALSE(Search(true, field, "nee.dle"));
  EXPECT_FALSE(Search(true, field, "nee dle"));
}

}  // namespace
}  // namespace qv
