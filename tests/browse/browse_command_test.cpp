// The command grammar, the column widths and locked columns, the window setting.
#include "browse/browse_command.h"

#include "browse/browse_layout.h"
#include "browse/browse_view.h"
#include "screen/screen_output.h"
#include "table/errors.h"
#include "tests/support/browse_test.h"

namespace qv::test {
namespace {

using browse_internal::Command;
using browse_internal::ParseCommand;

class BrowseCommandTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    OpenTable({{"CODE", 2}, {"DESCRIPTIO", 10}, {"SERIAL_NO", 12}, {"NOTE", 30}},
              {{"WP", "Word proc", "S-1", "first"}});
  }
  static std::vector<std::string> Headings(const Command& c) {
    std::vector<std::string> h;
    for (const auto& col : c.columns) h.push_back(col.heading);
    return h;
  }
};

TEST_F(BrowseCommandTest, ColumnListsGiveTheirColumnsAndHeadings) {
  struct Case {
    const char* text;
    std::vector<std::string> headings;
    std::vector<bool> editable;
  };
  const Case cases[] = {
      {R"(fields [CODE DESCRIPTIO "DESCRIPTION"] NoModify)", {"CODE", "DESCRIPTION"}, {true, true}},
      {R"(fields [SERIAL_NO "SERIAL NO"  CODE])", {"SERIAL NO", "CODE"}, {true, true}},
      {"FIELDS[code,code, -note]", {"CODE", "NOTE"}, {true, false}},
      {R"(fields [BOGUS "X" CODE "C"])", {"C"}, {true}},
      {"fields [BOGUS]", {"CODE", "DESCRIPTIO", "SERIAL_NO", "NOTE"}, {true, true, true, true}},
      {"nomodify", {"CODE", "DESCRIPTIO", "SERIAL_NO", "NOTE"}, {true, true, true, true}},
      {R"(fields [note "Nomodify, Plain" code)", {"Nomodify, Plain", "CODE"}, {true, true}},
      // An unterminated heading runs to the end of the list.
      {R"(fields [CODE "Code  ] nomodify)", {"Code  "}, {true}},
      // A lone "-" names nothing; an empty heading is still a heading.
      {R"(fields [ - , "" CODE "")", {""}, {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Command cmd = ParseCommand(c.text);
    EXPECT_EQ(Headings(cmd), c.headings);
    std::vector<bool> editable;
    for (const auto& col : cmd.columns) editable.push_back(col.editable);
    EXPECT_EQ(editable, c.editable);
  }
}

TEST_F(BrowseCommandTest, KeywordsAreFoundOutsideTheColumnList) {
  Command a = ParseCommand(R"(fields [NOTE "NOMODIFY PLAIN SHOWMEMOS"] nofollow lock 2)");
  EXPECT_FALSE(a.options.nomodify);
  EXPECT_FALSE(a.options.plain);
  EXPECT_FALSE(a.options.showmemos);
  EXPECT_TRUE(a.options.nofollow);
  EXPECT_EQ(a.options.lock, 2);

  Command b = ParseCommand("NoModify");
  EXPECT_TRUE(b.options.noappend && b.options.nopack && b.options.nodelete);
  EXPECT_FALSE(b.options.noprompt || b.options.showmemos);
  EXPECT_TRUE(ParseCommand("nomodify showMemos").options.showmemos);

  Command c = ParseCommand("plain freeze note firstfield=code");
  EXPECT_TRUE(c.options.nomenu && c.options.nostatus && c.options.noprompt && c.options.nomodify &&
              c.options.noappend && c.options.nopack && c.options.nodelete);
  EXPECT_EQ(c.options.freeze, 4);
  EXPECT_EQ(c.options.first_field, "CODE");

  EXPECT_EQ(ParseCommand("freeze bogus").options.freeze, 0);
}

TEST_F(BrowseCommandTest, WidthsFollowFieldHeadingAndWindow) {
  Command cmd = ParseCommand(R"(fields [CODE DESCRIPTIO "DESCRIPTION" NOTE])");
  ASSERT_TRUE(browse_internal::SetWidths(cmd.columns, 20, 0));
  EXPECT_EQ(cmd.columns[0].width, 4);   // the name is longer than the field
  EXPECT_EQ(cmd.columns[1].width, 11);  // the heading is longer than the field
  EXPECT_EQ(cmd.columns[2].width, 20);  // cut to the inner width

  // One locked column of 4 leaves 15 for each scrolling column.
  ASSERT_TRUE(browse_internal::SetWidths(cmd.columns, 20, 1));
  EXPECT_EQ(cmd.columns[2].width, 15);
  // Two locked columns of 4 and 11 take 17 of 16.
  EXPECT_FALSE(browse_internal::SetWidths(cmd.columns, 16, 2));
}

TEST_F(BrowseCommandTest, LockOutsideTheFieldCountIsNone) {
  EXPECT_EQ(browse_internal::LockedColumns(-1, 4, 4), 0);
  EXPECT_EQ(browse_internal::LockedColumns(5, 4, 4), 0);
  EXPECT_EQ(browse_internal::LockedColumns(3, 4, 2), 2);
  EXPECT_EQ(browse_internal::LockedColumns(1, 4, 4), 1);
}

TEST_F(BrowseCommandTest, LockedColumnsThatFillTheWindowRaise220) {
  SetBrowseWindow(1, 1, 30, 25, 1, "");
  NonFatalErrors quiet;
  BROWSE("fields [NOTE DESCRIPTIO] lock 2");
  EXPECT_EQ(ErrorCode(), 220);
  EXPECT_EQ(ErrorText(), "Locked columns exceed Browse window [BROWSE]");
}

TEST_F(BrowseCommandTest, FileNamesAreShortenedInTheMiddle) {
  using browse_internal::FitName;
  EXPECT_EQ(FitName("T.DBF", 8), "T.DBF   ");
  EXPECT_EQ(FitName("ABCDEFGHIJ", 10), "ABCDEFGHIJ");
  // 11 characters into 10: the four from position 3 become "...".
  EXPECT_EQ(FitName("ABCDEFGHIJK", 10), "AB...GHIJK");
  EXPECT_EQ(FitName("/a/very/long/directory/name/PRGLIB.DBF", 25).size(), 25u);
  EXPECT_EQ(FitName("/a/very/long/directory/name/PRGLIB.DBF", 25).substr(19), "IB.DBF");
}

TEST_F(BrowseCommandTest, WindowSettingRefusesFlatRectanglesAndClips) {
  struct Case {
    int a1, a2, a3, a4;
    bool zero_based;
    int left, top, right, bottom;
    int box = 2;
    std::string title = "new";
  };
  const Case cases[] = {
      {5, 3, 60, 20, false, 5, 3, 60, 20},
      {0, 0, 99, 99, false, 1, 1, 80, 25},
      {5, 3, 60, 6, false, 0, 0, 0, 0},  // bottom < top + 4: refused
      {5, 3, 5, 20, false, 0, 0, 0, 0},  // right = left: refused
      {2, 4, 20, 70, true, 5, 3, 71, 21},
      // A frame, the headings, two double lines and the status row leave no data
      // row in 5 or 6 rows; 7 rows hold one.
      {5, 3, 60, 7, false, 0, 0, 0, 0},
      {5, 3, 60, 8, false, 0, 0, 0, 0},
      {5, 3, 60, 9, false, 5, 3, 60, 9},
      {2, 4, 7, 70, true, 0, 0, 0, 0},     // zero-based rows 3 to 8
      {5, 20, 60, 99, false, 0, 0, 0, 0},  // cut to the screen: rows 20 to 25
      // Without a frame 5 rows hold one data row, unless a title takes the first.
      {5, 3, 60, 7, false, 5, 3, 60, 7, 0, ""},
      {5, 3, 60, 7, false, 0, 0, 0, 0, 0, "new"},
      {5, 3, 60, 8, false, 5, 3, 60, 8, 0, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a1) + "," + std::to_string(c.a2) + "," + std::to_string(c.a3) +
                 "," + std::to_string(c.a4) + " box " + std::to_string(c.box));
    SetBrowseWindow(10, 10, 40, 20, 1, "old");
    SetZeroBased(c.zero_based);
    SetBrowseWindow(c.a1, c.a2, c.a3, c.a4, c.box, c.title);
    SetZeroBased(false);
    const auto& s = browse_internal::BrowseState();
    if (c.left == 0) {
      EXPECT_EQ(s.left, 10);
      EXPECT_EQ(s.title, "old");
      EXPECT_EQ(s.box, 1);
    } else {
      EXPECT_EQ(s.left, c.left);
      EXPECT_EQ(s.top, c.top);
      EXPECT_EQ(s.right, c.right);
      EXPECT_EQ(s.bottom, c.bottom);
      EXPECT_EQ(s.title, c.title);
    }
  }
}

}  // namespace
}  // namespace qv::test
