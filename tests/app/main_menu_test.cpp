/*
 * Runs the main menu and its data files menu on queued input and checks the drawing, the
 * reindexing and the packing of comments. The fixture's tests prepare the files, start the
 * catalogue, queue keys and checks, and then call MainMenuLoop, which consumes them and returns
 * when the menu is left. Checks on the screen have to sit in the queue because they depend on the
 * moment; results in the tables can be read after the loop.
 */
#include "app/main_menu.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/catalogue_records.h"
#include "app/catalogue_state.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/app_test.h"

namespace qv::test {
namespace {

// Writes the standard catalogue but does not start it, so a test can replace a table or memo file
// before Start opens them.
class MainMenuTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteStandardCatalogue();
  }
};

// The high four bits are the background and the low four the text colour: 4 * 16 + 14 is 0x4E.
constexpr uint8_t kNormal = 0x1F;  // 15 on 1
constexpr uint8_t kHot = 0x1E;     // 14 on 1
constexpr uint8_t kBar = 0x4E;     // 14 on 4

TEST_F(MainMenuTest, DrawsFrameTitleDateItemsAndHotLetters) {
  Start();
  // Set inside the queued check, so the test fails if the loop returns without running it.
  bool checked = false;
  Then([&] {
    checked = true;
    const std::string line(80, char(0xC4));
    EXPECT_EQ(Row(3), line);
    EXPECT_EQ(Row(24), line);
    // 34 columns of line, 10 of date and 36 of line make up the row's 80.
    EXPECT_EQ(Text(1, 1, 34), line.substr(0, 34));
    EXPECT_EQ(Text(35, 1, 10), "12/20/2026");
    EXPECT_EQ(Text(45, 1, 36), line.substr(0, 36));
    for (int col : {1, 40, 80}) EXPECT_EQ(Attr(col, 3), kNormal) << col;
    EXPECT_EQ(Row(2), " QUILVARA" + std::string(58, ' ') + "version 1.20 ");
    for (int col : {1, 2, 50, 80}) EXPECT_EQ(Attr(col, 2), 0x5F) << col;
    // Solid block frame with its title.
    EXPECT_EQ(uint8_t(Text(33, 8, 1)[0]), 0xDB);
    EXPECT_EQ(uint8_t(Text(34, 8, 1)[0]), 0xDF);
    EXPECT_EQ(Text(35, 8, 11), " MAIN MENU ");
    EXPECT_EQ(Text(34, 15, 13), std::string(13, char(0xDC)));
    EXPECT_EQ(uint8_t(Text(47, 12, 1)[0]), 0xDB);
    EXPECT_EQ(Attr(48, 9), 0x08);  // shadow
    const char* items[] = {"Titles", "Categories", "Publishers", "Data_Files", "Reports", "Quit"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(35, 9 + i, int(strlen(items[i]))), items[i]);
    // The bar's colour also covers the hot letter, so column 35 is kBar in this row and kHot in
    // the rows below.
    for (int col = 34; col <= 45; ++col) EXPECT_EQ(Attr(col, 9), kBar) << col;
    for (int row = 10; row <= 14; ++row) {
      EXPECT_EQ(Attr(35, row), kHot) << row;
      EXPECT_EQ(Attr(36, row), kNormal) << row;
    }
    EXPECT_EQ(Text(1, 25, 47), PadTo("Add, Edit, Browse Software Programs", 46) + " ");
  });
  Ext(kScanDown);
  Then([] {
    EXPECT_EQ(Text(1, 25, 46), PadTo("Add, Edit, Browse Software Categories", 46));
    EXPECT_EQ(Attr(35, 9), kHot);
    EXPECT_EQ(Attr(40, 10), kBar);
  });
  Esc();
  MainMenuLoop();
  EXPECT_TRUE(checked);
}

TEST_F(MainMenuTest, DescriptionOfEveryItem) {
  Start();
  const char* texts[] = {
      "Add, Edit, Browse Software Programs",      "Add, Edit, Browse Software Categories",
      "Add, Edit, Browse Publishers and Vendors", "Rebuild index files",
      "Print Reports to Screen, Printer or file", "End Program and Return to DOS"};
  for (int i = 0; i < 6; ++i) {
    Then([i, &texts] { EXPECT_EQ(Text(1, 25, 46), PadTo(texts[i], 46)) << i; });
    Ext(kScanDown);
  }
  // Picks Quit by its letter, wherever six Downs have left the bar.
  Type("q");
  MainMenuLoop();
  // An empty queue shows that the loop did not return before the last key.
  EXPECT_EQ(headless::PendingInput(), 0u);
}

TEST_F(MainMenuTest, DataFilesMenuDrawsItemsAndEscReturns) {
  Start();
  Type("D");
  Then([] {
    EXPECT_EQ(Text(55, 11, 12), " DATA FILES ");
    const char* items[] = {"Reindex Titles", "Reindex Categories", "Reindex Publishers",
                           "Pack Comments File", "Quit"};
    // Screen columns of the hot letters. Items start at column 52, so 61 is the tenth character,
    // the i of Titles, the a of Categories and the u of Publishers, and 55 is the k of Pack.
    const int hot[] = {61, 61, 61, 55, 52};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(Text(52, 12 + i, int(strlen(items[i]))), items[i]);
      // The first item is under the bar, so its letter is not expected in kHot.
      if (i > 0) {
        EXPECT_EQ(Attr(hot[i], 12 + i), kHot) << i;
      }
    }
    EXPECT_EQ(Text(1, 25, 57), PadTo("Rebuild corrupted indexes", 57));
  });
  Ext(kScanUp);  // to Quit, wrapping
  Then([] { EXPECT_EQ(Text(1, 25, 57), PadTo("Return to Main Menu", 57)); });
  Ext(kScanUp);
  Then([] { EXPECT_EQ(Text(1, 25, 57), PadTo("Remove wasted space in comments file", 57)); });
  Esc();  // back to the main menu, which is drawn again
  Then([] { EXPECT_EQ(Text(35, 8, 11), " MAIN MENU "); });
  Esc();
  MainMenuLoop();
  EXPECT_EQ(headless::PendingInput(), 0u);
}

TEST_F(MainMenuTest, ReindexOnlyAfterYes) {
  // A stale CATEGORY.IND: built for the standard codes, then the table is rewritten.
  Start();
  Restart();
  // Four rows, as many as the standard table has, still match the record count of the old index,
  // so Start opens it as it is.
  WriteTable("CATEGORY.DBF", CategoryFields(),
             {CategoryRow("ZZ", "z"), CategoryRow("YY", "y"), CategoryRow("XX", "x"),
              CategoryRow("AA", "a")});
  Start();
  // Leaves the category area selected, hence the Select(kPublisherArea) that follows its calls
  // before the menu goes on.
  auto first_code = [] {
    Select(kCategoryArea);
    GoTop();
    return Catalogue().category.code.Str();
  };
  ASSERT_EQ(first_code(), "YY");  // the stale index still leads to record 2
  Select(kPublisherArea);
  Type("DA");
  Then([] { EXPECT_TRUE(ScreenHas("Are You Sure?")); });
  Type("N");
  Then([&] {
    EXPECT_EQ(first_code(), "YY");
    Select(kPublisherArea);
  });
  Type("A");
  Type("Y");
  // Reindexing the categories must return to the area that was selected before.
  Then([] { EXPECT_EQ(SelectedArea(), kPublisherArea); });
  Type("Q");
  Esc();
  MainMenuLoop();
  // The rebuilt index puts AA, record 4, first.
  EXPECT_EQ(first_code(), "AA");
}

TEST_F(MainMenuTest, PackCommentsShowsWastedShareAndPacks) {
  // Four texts with 3 counted as wasted make the 75% in the question below. The table will refer
  // only to the last text.
  std::vector<int32_t> blocks = WriteMemoFile("PRGLIB.DBT", {"one", "two", "three", "four"}, 3);
  auto row = TitleRow("Memo Title", "WP");
  // Comments is the last field of a title and holds the text's block number as digits.
  row.values.back() = std::to_string(blocks[3]);
  WriteTable("PRGLIB.DBF", TitleFields(), {row});
  Start();
  // Stays empty if the check is never reached, which tells that case apart from a missing
  // question.
  std::string question;
  Type("DK");
  Then([&] {
    question = ScreenHas(" 75% of the comments file is wasted space. Pack comments?") ? "shown"
                                                                                      : "missing";
  });
  Type("Y");
  Type("Q");
  Esc();
  MainMenuLoop();
  EXPECT_EQ(question, "shown");
  Select(kTitleArea);
  EXPECT_DOUBLE_EQ(ActiveMemos(), 1.0);
  GoTop();
  const int32_t comments = Catalogue().title.comments;  // a packed field, read by value
  // Packing moves the one text still in use to block 1, and the record's block number has to
  // follow it.
  EXPECT_EQ(comments, 1);
  EXPECT_EQ(SelectedArea(), kTitleArea);
}

// The argument is the share still in use, so 0.25 reads as 75% wasted; padding to three columns
// keeps the rest of the question in place.
TEST(WastedSpaceText, RightJustifiedInThreeColumns) {
  EXPECT_EQ(WastedSpaceQuestion(0.25), " 75% of the comments file is wasted space. Pack comments?");
  EXPECT_EQ(WastedSpaceQuestion(1.0), "  0% of the comments file is wasted space. Pack comments?");
  EXPECT_EQ(WastedSpaceQuestion(0.0), "100% of the comments file is wasted space. Pack comments?");
}

}  // namespace
}  // namespace qv::test
