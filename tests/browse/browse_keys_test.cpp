// The running browse: what it draws, the moves through records and columns, the end.
#include "browse/browse_keys.h"

#include <algorithm>

#include "forms/forms.h"
#include "platform/screen_render.h"
#include "screen/screen_output.h"
#include "table/escape.h"
#include "tests/support/browse_test.h"

namespace qv::test {
namespace {

// Names N01 .. Nnn.
class BrowseKeysTest : public BrowseTest {};

TEST_F(BrowseKeysTest, EmptyTableOrEndOfFileReturnsWithoutDrawing) {
  OpenNames({});
  FillScreen(0x07);
  auto before = Snapshot();
  BROWSE("");
  EXPECT_EQ(Snapshot(), before);

  OpenNames({"A", "B"});
  GoBottom();
  SKIP(1);
  ASSERT_TRUE(dEOF());
  FillScreen(0x07);
  before = Snapshot();
  BROWSE("");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(BrowseKeysTest, ScreenShowsHeadingsRowsAndStatus) {
  OpenTable({{"NAME", 8}, {"CITY", 6}}, {{"Ann", "Leeds"}, {"Bob", "York"}}, false, {2});
  SetBrowseColors(14, 4, 0, 7, 15, 1);
  GO(2);
  std::vector<std::string> seen;
  Then([&] { seen = {Text(2, 2, 16), Text(2, 4, 16), Text(2, 5, 16), StatusRow()}; });
  Key(13);
  BROWSE("");
  EXPECT_EQ(LastKey(), 13);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0],
            "NAME    \xb3"
            "CITY  \xb3");
  // The browse starts on the current record.
  EXPECT_EQ(seen[1],
            "Bob     \xb3"
            "York  \xb3");
  EXPECT_EQ(seen[2], std::string(8, ' ') + "\xb3" + std::string(6, ' ') + "\xb3");
  EXPECT_EQ(seen[3].substr(60, 11), "2/2        ");
  EXPECT_EQ(seen[3].substr(73, 3), "Del");
  EXPECT_NE(seen[3].find("T.DBF"), std::string::npos);
}

TEST_F(BrowseKeysTest, StatusLineWithAnIndexShowsItsNameAndTheKey) {
  OpenNames({"PEAR", "APPLE"}, true);
  std::vector<std::string> seen;
  auto take = [&] { seen.push_back(StatusRow()); };
  Then(take);
  Ext(kDown);
  Then(take);
  Esc();
  BROWSE("");
  ASSERT_EQ(seen.size(), 2u);
  for (const std::string& s : seen) {
    EXPECT_EQ(s[25], '\xb3');
    EXPECT_EQ(s.substr(26, 12), "T.IND       ");
    EXPECT_EQ(s[38], '\xb3');
  }
  EXPECT_EQ(seen[0].substr(39, 15), "APPLE          ");
  EXPECT_EQ(seen[0].substr(60, 11), "2/2        ");
  EXPECT_EQ(seen[1].substr(39, 15), "PEAR           ");
  EXPECT_EQ(seen[1].substr(60, 11), "1/2        ");
}

TEST_F(BrowseKeysTest, DeletedRecordsAndTheCurrentCellHaveTheirColours) {
  OpenTable({{"NAME", 8}, {"CITY", 6}}, {{"Ann", "Leeds"}, {"Bob", "York"}}, false, {2});
  SetColors(0, 7, 7, 0);
  SetBrowseColors(14, 4, 0, 7, 15, 1);
  std::vector<uint8_t> attrs;
  Then([&] { attrs = {Attr(2, 4), Attr(11, 4), Attr(2, 5), Attr(11, 5), Attr(2, 24)}; });
  Ext(kDown);
  Then([&] { attrs.push_back(Attr(2, 5)); });
  Esc();
  BROWSE("");
  EXPECT_EQ(attrs, (std::vector<uint8_t>{0x07, 0x70, 0x4E, 0x4E, 0x1F, 0x70}));
}

// In monochrome the deleted colours are the defaults, dark grey on black and grey on
// black; the terminal draws the first dim, so a deleted record's data stays visible.
TEST_F(BrowseKeysTest, DeletedRecordsStayVisibleInMonochrome) {
  headless::Install({.rows = 25, .color = false});
  ASSERT_FALSE(IsColorDisplay());
  OpenTable({{"NAME", 8}, {"CITY", 6}}, {{"Ann", "Leeds"}, {"Bob", "York"}}, false, {2});
  std::vector<uint8_t> attrs;
  std::string deleted_row;
  Then([&] {
    attrs = {Attr(2, 5), Attr(11, 5)};
    deleted_row = Text(2, 5, 15);
  });
  Esc();
  BROWSE("");
  EXPECT_EQ(deleted_row, "Bob     \xb3York  ");
  EXPECT_EQ(attrs, (std::vector<uint8_t>{0x08, 0x08}));
  term::RenderOptions mono;
  mono.mono = true;
  for (uint8_t a : attrs) {
    const std::string sgr = term::AttrSgr(a, mono);
    EXPECT_EQ(sgr.find(";8"), std::string::npos) << "concealed: " << sgr.substr(1);
    EXPECT_NE(sgr.find(";2"), std::string::npos) << "not dim: " << sgr.substr(1);
  }
}

TEST_F(BrowseKeysTest, PagesHomeAndEndMoveTheRows) {
  OpenNames(Numbered("N", 30));  // 19 data rows
  struct Step {
    uint8_t scan;
    const char* top;
    const char* current;
  };
  const Step steps[] = {
      {kPgDn, "N19", "N19"},  // the bottom row's record goes to the top
      {kPgDn, "N19", "N19"},  // the bottom row is empty: nothing
      {kPgUp, "N01", "N01"}, {kPgUp, "N01", "N01"}, {kEnd, "N12", "N30"}, {kPgDn, "N30", "N30"},
      {kPgUp, "N12", "N12"}, {kHome, "N01", "N01"}, {kUp, "N01", "N01"},  {kDown, "N01", "N02"},
  };
  std::vector<std::string> tops, currents;
  for (const Step& s : steps) {
    Ext(s.scan);
    Then([&] {
      tops.push_back(DataRow(0, 3));
      currents.push_back(FieldText(1).substr(0, 3));
    });
  }
  Esc();
  BROWSE("");
  ASSERT_EQ(tops.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tops[i], steps[i].top);
    EXPECT_EQ(currents[i], steps[i].current);
  }
  EXPECT_EQ(LastKey(), 27);
}

TEST_F(BrowseKeysTest, DownAtTheBottomRowScrollsAndStopsAtTheLast) {
  OpenNames(Numbered("N", 21));
  for (int i = 0; i < 25; ++i) Ext(kDown);
  std::vector<std::string> rows;
  Then([&] { rows = {DataRow(0, 3), DataRow(18, 3), FieldText(1).substr(0, 3)}; });
  Esc();
  BROWSE("");
  EXPECT_EQ(rows, (std::vector<std::string>{"N03", "N21", "N21"}));
}

TEST_F(BrowseKeysTest, LockedColumnStaysWhileTheOthersScroll) {
  OpenTable({{"ID", 4}, {"A", 30}, {"B", 30}, {"C", 30}}, {{"1", "a", "b", "c"}});
  std::vector<std::string> headings;
  auto take = [&] { headings.push_back(Text(2, 2, 4) + "|" + Text(7, 2, 1)); };
  Then(take);
  for (int i = 0; i < 3; ++i) {
    Ext(kRight);
    Then(take);
  }
  Ext(kCtrlHome);
  Then(take);
  Esc();
  BROWSE("lock 1");
  EXPECT_EQ(headings, (std::vector<std::string>{"ID  |A", "ID  |A", "ID  |A", "ID  |B", "ID  |A"}));
}

TEST_F(BrowseKeysTest, ColumnsScrollByScreenfuls) {
  OpenTable({{"A", 30}, {"B", 30}, {"C", 30}, {"D", 30}, {"E", 30}, {"F", 30}},
            {{"a", "b", "c", "d", "e", "f"}});
  // Two 30-wide columns fit the 78 inner columns.
  std::string firsts;
  auto take = [&] { firsts += Text(2, 2, 1); };
  for (uint8_t scan : {kCtrlRight, kCtrlRight, kCtrlRight, kCtrlEnd, kCtrlLeft, kCtrlLeft,
                       kCtrlLeft, kRight, kRight, kLeft, kCtrlHome}) {
    Ext(scan);
    Then(take);
  }
  Esc();
  BROWSE("");
  EXPECT_EQ(firsts, "CEEECAAABBA");
}

TEST_F(BrowseKeysTest, FirstfieldStartsOnItsColumnUnlessLocked) {
  OpenTable({{"ID", 4}, {"A", 30}, {"B", 30}, {"C", 30}}, {{"1", "a", "b", "c"}});
  struct Case {
    const char* command;
    const char* first_heading;  // at the first inner column
    int cursor_col;             // screen column of the highlighted cell
  };
  const Case cases[] = {
      {"firstfield=C", "C", 2},
      {"lock 1 firstfield=C", "ID", 7},
      {"lock 1 firstfield=ID", "ID", 2},
      {"firstfield=BOGUS", "ID", 2},
  };
  SetColors(7, 0, 0, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string heading;
    int cursor = 0;
    Then([&] {
      heading = Text(2, 2, 2);
      for (int x = 2; x < 80 && cursor == 0; ++x)
        if (Attr(x, kFirstDataRow) == 0x70) cursor = x;
    });
    Esc();
    BROWSE(c.command);
    EXPECT_EQ(heading.substr(0, std::string(c.first_heading).size()), c.first_heading);
    EXPECT_EQ(cursor, c.cursor_col);
  }
}

TEST_F(BrowseKeysTest, SettingsComeBackAtTheEnd) {
  OpenNames({"A"});
  SetDelimiters("[", "]");
  EnableEscape();
  SetZeroBased(true);
  const int depth = ColorStackDepth();
  pc::SetCursorPos(5, 6);
  Then([&] {
    EXPECT_EQ(LeftDelimiter(), "");
    EXPECT_FALSE(EscapeEnabled());
  });
  Esc();
  BROWSE("");
  SetZeroBased(false);
  EXPECT_EQ(LeftDelimiter(), "[");
  EXPECT_EQ(RightDelimiter(), "]");
  EXPECT_TRUE(EscapeEnabled());
  EXPECT_EQ(ColorStackDepth(), depth);
  int c, r;
  pc::GetCursorPos(c, r);
  EXPECT_EQ(c, 5);
  EXPECT_EQ(r, 6);
}

TEST_F(BrowseKeysTest, PlainBrowseIgnoresFunctionKeysAndFillsTheWindow) {
  OpenNames(Numbered("N", 30));
  for (uint8_t f = 0x3B; f <= 0x44; ++f) Ext(f);
  std::string last_row, status;
  Then([&] { last_row = DataRow(20, 3); });
  Esc();
  BROWSE("plain");
  EXPECT_EQ(RecCount(), 30);
  // Data rows reach the last inner row: 21 rows, no status line.
  EXPECT_EQ(last_row, "N21");
  EXPECT_EQ(LastKey(), 27);
}

TEST_F(BrowseKeysTest, MouseMarksActAsTheirKeys) {
  OpenNames(Numbered("N", 30));
  std::vector<std::string> tops;
  headless::PushClick(80, 22);  // the down arrow: End
  Then([&] { tops.push_back(DataRow(0, 3)); });
  headless::PushClick(80, 4);  // the up arrow: Home
  Then([&] { tops.push_back(DataRow(0, 3)); });
  headless::PushClick(3, 6);  // a cell: the third row
  Then([&] { tops.push_back(FieldText(1).substr(0, 3)); });
  headless::PushClick(3, 1);  // the Quit mark
  BROWSE("");
  EXPECT_EQ(tops, (std::vector<std::string>{"N12", "N01", "N03"}));
  EXPECT_EQ(LastKey(), 27);
}

TEST_F(BrowseKeysTest, TheTopMarksTakeClicksAcrossTheirWholeWidth) {
  // "[" 254 "=Quit]" covers columns 2-9 and "[" 254 "Menu]" columns 73-79.
  for (int col = 2; col <= 9; ++col) {
    SetUp();
    OpenNames(Numbered("N", 3));
    headless::PushClick(col, 1);
    Key(13);  // ends the browse only when the click did not
    BROWSE("nomodify");
    EXPECT_EQ(LastKey(), 27) << col;
  }
  for (int col = 73; col <= 79; ++col) {
    SetUp();
    OpenNames(Numbered("N", 3));
    std::string first_item;
    headless::PushClick(col, 1);
    Then([&] { first_item = Text(67, 5, 4); });
    Esc();  // closes the menu
    Esc();
    BROWSE("nomodify");
    EXPECT_EQ(first_item, "Goto") << col;
  }
}

TEST_F(BrowseKeysTest, HoldingTheButtonOnTheTrackRepeatsDownSlowerNearTheThumb) {
  // Track from row 5 to 21, thumb on row 13. The button is held for 40 idle waits.
  auto moves_when_held_at = [this](int row) {
    KitReset();
    SetUp();
    OpenNames(Numbered("N", 60));
    headless::PushMouse(80, row, 1);
    int waits = 0;
    std::string current;
    headless::WhenWaiting([&, row] {
      if (++waits < 40) return false;
      headless::PushMouse(80, row, 0);  // released
      Then([&] { current = FieldText(1).substr(0, 3); });
      Esc();
      return true;
    });
    BROWSE("");
    return std::stoi(current.substr(1)) - 1;
  };
  const int near = moves_when_held_at(14), far = moves_when_held_at(20);
  EXPECT_GE(near, 2);
  EXPECT_GT(far, 2 * near);
}

TEST_F(BrowseKeysTest, TwoQuickClicksOnTheTrackEndTheRepeat) {
  // The second press comes in before the first release has been looked at: the repeat
  // must still see the button go up, and the Escape after the clicks ends the browse.
  OpenNames(Numbered("N", 60));
  headless::PushClick(80, 20);
  headless::PushClick(80, 20);
  Esc();
  BROWSE("");
  EXPECT_EQ(LastKey(), 27);
}

// Moves typed ahead are made before the grid is drawn again; at the pause in the input
// the grid and the status line show where they led.
TEST_F(BrowseKeysTest, MovesTypedAheadAreDrawnOnceTheyAreTaken) {
  const std::vector<std::string> names = Numbered("N", 60);
  OpenNames(names);
  int presents = 0;
  std::string status;
  std::vector<std::string> grid;
  Then([&] { presents = headless::PresentCount(); });
  for (int i = 0; i < 3; ++i) Ext(kPgDn);
  Ext(kDown);
  Ext(kDown);
  Ext(kUp);
  Then([&] {
    presents = headless::PresentCount() - presents;
    status = StatusRow();
    grid = FirstCells(3);
  });
  Esc();
  BROWSE("");
  const int rec = RecNo();
  EXPECT_GT(rec, 40);
  EXPECT_NE(status.find(std::to_string(rec) + "/60"), std::string::npos) << status;
  // The grid shows the records around the current one, in order.
  ASSERT_EQ(grid.size(), 3u);
  const auto first = std::find(names.begin(), names.end(), grid[0]);
  ASSERT_NE(first, names.end()) << grid[0];
  EXPECT_EQ(grid[1], *(first + 1));
  EXPECT_LE(first - names.begin() + 1, rec);
  EXPECT_LE(presents, 1);  // not once for every move
}

}  // namespace
}  // namespace qv::test
