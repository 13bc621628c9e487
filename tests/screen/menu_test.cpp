#include "screen/menu.h"

#include <vector>

#include "screen/input_events.h"
#include "screen/screen_output.h"
#include "table/errors.h"
#include "tests/support/screen_test.h"

namespace qv {
namespace {

using test::kDown;
using test::kEnd;
using test::kF10;
using test::kHome;
using test::kLeft;
using test::kPgDn;
using test::kPgUp;
using test::kRight;
using test::kShiftTab;
using test::kUp;
using test::ScreenTest;

class MenuTest : public ScreenTest {
 protected:
  struct Row {
    std::string text;
    std::vector<int> marked;  // 0-based letters coloured as hot keys
  };
  // Writes the rows from row 5 at column 30 and marks their letters yellow on blue.
  static void WriteRows(const std::vector<Row>& rows) {
    SetColors(15, 1, 0, 7);
    for (size_t i = 0; i < rows.size(); ++i) {
      int row = 5 + static_cast<int>(i);
      WriteAt(30, row, rows[i].text);
      for (int m : rows[i].marked) ColorAt(30 + m, row, 1, 14, 1);
    }
  }
  static void MainMenu() {
    WriteRows({{"Titles", {0}},
               {"Categories", {0}},
               {"Publishers", {0}},
               {"Data_Files", {0}},
               {"Reports", {0}},
               {"Quit", {0}}});
  }
  static void RunVertical(int rows = 6) { MenuChoice(30, 5, 45, 4 + rows, 0, 7); }
  // A horizontal menu on row 2: "File  Edit  View".
  static void Horizontal() {
    SetColors(15, 1, 0, 7);
    WriteAt(10, 2, " File  Edit  View ");
    ColorAt(11, 2, 1, 14, 1);
    ColorAt(17, 2, 1, 14, 1);
    ColorAt(23, 2, 1, 14, 1);
  }
};

TEST_F(MenuTest, HotKeysOfTheMainMenu) {
  MainMenu();
  std::string keys;
  // The help routine sees every item the bar passes; Down five times visits all.
  SetMenuHelp([&] { keys += static_cast<char>(MenuKey()); });
  for (int i = 0; i < 5; ++i) headless::PushExtended(kDown);
  headless::PushKey('d');
  RunVertical();
  EXPECT_EQ(keys.substr(0, 6), "TCPDRQ");
  EXPECT_EQ(MenuKey(), 'D');
  EXPECT_EQ(MenuItem(), 4);
  EXPECT_EQ(MenuText(), "DATA_FILES");
  EXPECT_EQ(MenuStart(), 4);
  for (int c = 30; c <= 45; ++c) EXPECT_EQ(Attr(c, 8), 0x70) << c;  // the bar stays
  EXPECT_EQ(Attr(30, 9), 0x1E);                                     // other rows keep their colours
  EXPECT_EQ(Attr(31, 9), 0x1F);
}

TEST_F(MenuTest, HotKeyRulesReadFromTheColours) {
  WriteRows({{"Sorted by Category", {1}},  // one letter inside the word
             {"Both marked", {0, 5}},      // two different letters: the first one stays
             {"xZ", {}}});
  ColorAt(31, 7, 1, 14, 1);  // "xZ" with Z coloured, in a rectangle below
  std::string keys;
  SetMenuHelp([&] { keys += static_cast<char>(MenuKey()); });
  headless::PushExtended(kDown);
  headless::PushExtended(kDown);
  headless::PushKey('o');
  MenuChoice(30, 5, 50, 7, 0, 7);
  EXPECT_EQ(keys.substr(0, 3), "OBZ");
  EXPECT_EQ(MenuItem(), 1);
  EXPECT_EQ(MenuText(), "SORTED");

  // Two item characters in different colours in a two-column rectangle: the first.
  ClearScreen();
  WriteAt(30, 5, "AB");
  ColorAt(31, 5, 1, 14, 1);
  headless::PushKey('a');
  MenuChoice(30, 5, 31, 5 + 1, 0, 7);
  EXPECT_EQ(MenuKey(), 'A');
}

TEST_F(MenuTest, BlankRowsAreSkippedAndDoNotCount) {
  WriteRows({{"Alpha", {0}}, {"", {}}, {"Beta", {0}}, {"Gamma", {0}}});
  headless::PushExtended(kDown);
  headless::PushKey(13);
  MenuChoice(30, 5, 45, 8, 0, 7);
  EXPECT_EQ(MenuItem(), 2);
  EXPECT_EQ(MenuKey(), 'B');
  EXPECT_EQ(MenuLastKey(), 13);
}

TEST_F(MenuTest, NextAndPreviousWrapAround) {
  struct Case {
    std::vector<uint8_t> scans;  // extended keys, then Enter
    std::vector<uint8_t> chars;
    int item;
  };
  const Case cases[] = {
      {{kDown, kDown, kDown, kDown, kDown, kDown}, {}, 1},  // Down on the last: first
      {{kUp}, {}, 6},                                       // Up on the first: last
      {{kShiftTab}, {}, 6},
      {{}, {' ', '\t', ' '}, 4},
      {{kPgDn, kHome, kEnd}, {}, 1},  // ignored in a vertical menu
  };
  for (const Case& c : cases) {
    ClearScreen();
    MainMenu();
    SetMenuStart(1);
    for (uint8_t s : c.scans) headless::PushExtended(s);
    for (uint8_t ch : c.chars) headless::PushKey(ch);
    headless::PushKey(13);
    RunVertical();
    EXPECT_EQ(MenuItem(), c.item);
  }
}

TEST_F(MenuTest, HorizontalExitCodes) {
  struct Case {
    uint8_t scan;
    uint8_t code;
  };
  for (Case c : {Case{kUp, 5}, Case{kDown, 24}, Case{kPgUp, 18}, Case{kPgDn, 3}, Case{kHome, 1},
                 Case{kEnd, 26}}) {
    Horizontal();
    SetMenuStart(2);
    headless::PushExtended(kRight);
    headless::PushExtended(c.scan);
    MenuChoice(10, 2, 27, 2, 0, 7);
    EXPECT_EQ(MenuLastKey(), c.code);
    EXPECT_EQ(MenuItem(), 3);
    EXPECT_EQ(MenuKey(), 'V');
    EXPECT_EQ(MenuText(), "VIEW");
    EXPECT_EQ(MenuStart(), 2);  // unchanged by an exit code
    // The bar covers the word and a cell on each side.
    EXPECT_EQ(Attr(22, 2), 0x70);
    EXPECT_EQ(Attr(27, 2), 0x70);
    EXPECT_EQ(Attr(21, 2), 0x1F);
  }
  // Left wraps to the last word; with vertical exit off Down does nothing.
  SetMenuVerticalExit(false);
  SetMenuStart(1);
  headless::PushExtended(kLeft);
  headless::PushExtended(kDown);
  headless::PushKey(13);
  MenuChoice(10, 2, 27, 2, 0, 7);
  EXPECT_EQ(MenuItem(), 3);
  EXPECT_EQ(MenuLastKey(), 13);
  EXPECT_EQ(MenuStart(), 3);
}

TEST_F(MenuTest, SidewaysExitOfAVerticalMenu) {
  MainMenu();
  headless::PushExtended(kDown);
  headless::PushExtended(kRight);
  RunVertical();
  EXPECT_EQ(MenuLastKey(), 4);
  EXPECT_EQ(MenuItem(), 2);
  headless::PushExtended(kLeft);
  RunVertical();
  EXPECT_EQ(MenuLastKey(), 19);
  SetMenuSideways(false);
  headless::PushExtended(kLeft);
  headless::PushKey(13);
  RunVertical();
  EXPECT_EQ(MenuLastKey(), 13);
}

TEST_F(MenuTest, ReopeningStartsOnTheChosenItem) {
  MainMenu();
  headless::PushExtended(kDown);
  headless::PushExtended(kDown);
  headless::PushKey(13);
  RunVertical();
  EXPECT_EQ(MenuStart(), 3);
  int first_item = -1;
  SetMenuHelp([&] {
    if (first_item < 0) first_item = MenuItem();
  });
  headless::PushKey(27);
  RunVertical();
  EXPECT_EQ(first_item, 3);
  EXPECT_EQ(MenuStart(), 3);
  SetMenuStart(99);  // beyond the items: the last
  first_item = -1;
  headless::PushKey(27);
  RunVertical();
  EXPECT_EQ(first_item, 6);
}

TEST_F(MenuTest, EscapeEndsOnlyWhenAllowed) {
  MainMenu();
  headless::PushKey(27);
  RunVertical();
  EXPECT_EQ(MenuItem(), 0);
  EXPECT_EQ(MenuKey(), ' ');
  EXPECT_EQ(MenuText(), "");
  EXPECT_EQ(MenuLastKey(), 27);
  SetMenuEscape(false);
  headless::PushKey(27);
  headless::PushKey(13);
  RunVertical();
  EXPECT_EQ(MenuItem(), 1);
}

TEST_F(MenuTest, MouseMovesAndChooses) {
  MainMenu();
  headless::PushMouse(32, 7, 1);  // press on Publishers: the bar moves there
  int seen = 0;
  SetMenuHelp([&] { seen = MenuItem(); });
  headless::PushAction([&] { EXPECT_EQ(seen, 3); });
  headless::PushMouse(33, 8, 1);  // dragged to Data_Files, released there
  headless::PushMouse(33, 8, 0);
  RunVertical();
  EXPECT_EQ(MenuItem(), 4);
  EXPECT_EQ(MenuLastKey(), 13);
  headless::PushClick(35, 6, 1);  // right click in the menu: as Esc
  RunVertical();
  EXPECT_EQ(MenuItem(), 0);
}

TEST_F(MenuTest, RightReleaseAnywhereInTheRectangleActsAsEscape) {
  // Points of the given rectangles off the items: a blank row, the free end of a row,
  // the corners, the free end of a menu bar. A left click there chooses nothing, and
  // with Esc not allowed a right click does not end the menu either.
  struct Case {
    bool vertical;
    int col, row;
  };
  const Case cases[] = {{true, 30, 4},  {true, 55, 4}, {true, 50, 11}, {true, 30, 12},
                        {true, 55, 12}, {false, 5, 2}, {false, 29, 2}, {false, 40, 2}};
  for (const Case& c : cases) {
    for (bool esc_allowed : {true, false}) {
      SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row) +
                   (esc_allowed ? " Esc allowed" : " Esc not allowed"));
      SetUp();
      if (c.vertical)
        MainMenu();  // rows 5 to 10
      else
        Horizontal();  // columns 10 to 27
      SetMenuEscape(esc_allowed);
      headless::PushClick(c.col, c.row, 0);
      headless::PushClick(c.col, c.row, 1);
      headless::PushKey(13);  // chooses the first item when the clicks did nothing
      if (c.vertical)
        MenuChoice(30, 4, 55, 12, 0, 7);
      else
        MenuChoice(5, 2, 40, 2, 0, 7);
      EXPECT_EQ(MenuItem(), esc_allowed ? 0 : 1);
      EXPECT_EQ(MenuLastKey(), esc_allowed ? 27 : 13);
    }
  }
}

TEST_F(MenuTest, TimeoutActsAsEscape) {
  MainMenu();
  SetMenuTimeout(2);
  const uint32_t t0 = pc::Ticks();
  RunVertical();  // nothing typed
  EXPECT_EQ(MenuItem(), 0);
  EXPECT_GE(pc::Ticks() - t0, 36u);
  EXPECT_LT(pc::Ticks() - t0, 60u);
}

TEST_F(MenuTest, ExtraKeysRunTheRoutineWhichMayLeave) {
  MainMenu();
  int calls = 0;
  uint8_t last = 0;
  SetMenuKeys(std::string(1, static_cast<char>(kF10)), [&] {
    ++calls;
    last = MenuLastKey();
    if (calls == 2) SetMenuLeave(true);
  });
  headless::PushExtended(kF10);
  headless::PushExtended(kDown);
  headless::PushExtended(kF10);
  RunVertical();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(last, kF10);
  EXPECT_EQ(MenuItem(), 2);
  EXPECT_EQ(MenuStart(), 2);
}

TEST_F(MenuTest, PushAndPopMenu) {
  MainMenu();
  int helped = 0;
  SetMenuHelp([&] { ++helped; });
  headless::PushKey('r');
  RunVertical();
  PushMenu();
  EXPECT_EQ(MenuStart(), 1);
  const int before = helped;
  headless::PushKey('q');
  RunVertical();
  EXPECT_EQ(helped, before);  // the routine was removed
  EXPECT_EQ(MenuKey(), 'Q');
  PopMenu();
  EXPECT_EQ(MenuStart(), 5);
  EXPECT_EQ(MenuKey(), 'R');
  EXPECT_EQ(MenuText(), "REPORTS");
  headless::PushKey(27);
  RunVertical();
  EXPECT_GT(helped, before);  // and is back

  NonFatalErrors nonfatal;
  PopMenu();
  EXPECT_EQ(ErrorCode(), 218);
  EXPECT_EQ(ErrorText(), "Empty Menu Stack [PopMenu]");
}

TEST_F(MenuTest, NoItemsReports254) {
  NonFatalErrors nonfatal;
  MenuChoice(1, 10, 40, 12, 0, 7);
  EXPECT_EQ(ErrorCode(), 254);
  EXPECT_EQ(ErrorText(), "ERROR: No menu choices found.");
  EXPECT_EQ(MenuItem(), 0);
}

TEST_F(MenuTest, LockKeysAreSwitchedOffWhileWaitingUnlessLeftAlone) {
  MainMenu();
  headless::SetShiftFlags(0x20 | 0x40 | 0x01);  // NumLock, CapsLock, right Shift
  SetMenuLockKeysAlone(false);
  uint8_t during = 0xFF;
  headless::PushAction([&] { during = pc::ShiftFlags(); });
  headless::PushKey(13);
  RunVertical();
  EXPECT_EQ(during & 0x20, 0);
  EXPECT_EQ(pc::ShiftFlags(), 0x60);  // lock states back, shift bits cleared
  SetMenuLockKeysAlone(true);
  headless::SetShiftFlags(0x20);
  headless::PushAction([&] { during = pc::ShiftFlags(); });
  headless::PushKey(13);
  RunVertical();
  EXPECT_EQ(during, 0x20);
}

TEST_F(MenuTest, BarColourZeroInvertsTheCellsAttribute) {
  MainMenu();
  headless::PushKey(13);
  MenuChoice(30, 5, 45, 10, 0, 0);
  // The first cell's attribute, inverted, for the whole bar.
  EXPECT_EQ(Attr(30, 5), 0x1E ^ 0x77);
  EXPECT_EQ(Attr(32, 5), 0x1E ^ 0x77);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(MenuTest, PointerToBarMovesThePointerToTheStartItem) {
  MainMenu();
  SetMenuPointerToBar(true);
  SetMenuStart(3);
  SetMousePointer(1, 25);
  headless::PushKey(27);
  RunVertical();
  int col = 0, row = 0;
  GetMousePointer(col, row);  // left on the start item's row, in its middle
  EXPECT_EQ(row, 7);
  EXPECT_EQ(col, (30 + 45) / 2);
}

}  // namespace
}  // namespace qv
