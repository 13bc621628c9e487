// Editing cells in place: the one-field form, storing back, and where the view goes
// when an edit moves the record in the index order.
#include "browse/browse_edit.h"

#include "forms/forms.h"
#include "table/country.h"
#include "table/fields.h"
#include "table/memo_hooks.h"
#include "tests/support/browse_test.h"

namespace qv::test {
namespace {

class BrowseEditTest : public BrowseTest {
 protected:
  // The record numbers' names on the first five rows and the current record's name
  // after the script, checked while the browse still runs.
  struct View {
    std::vector<std::string> rows;
    std::string current;
    int cursor_row = -1;  // data row with the enhanced colour
  };
  View Look() {
    View v;
    v.rows = FirstCells(5, 4);
    v.current = FieldText(1).substr(0, 4);
    while (!v.current.empty() && v.current.back() == ' ') v.current.pop_back();
    for (int i = 0; i < 19; ++i)
      if (Attr(2, kFirstDataRow + i) == EnhancedColor()) v.cursor_row = i;
    return v;
  }
};

TEST_F(BrowseEditTest, TypingReplacesTheCellAndKeepsTheRest) {
  OpenTable({{"NAME", 12}, {"CITY", 6}}, {{"Ann", "Leeds"}, {"Bob", "York"}});
  Type("Zed");
  Key(13);  // ends the form
  Esc();
  BROWSE("");
  GO(1);
  EXPECT_EQ(FieldText(1).substr(0, 4), "Zed ");
  EXPECT_EQ(FieldText(2).substr(0, 5), "Leeds");
}

TEST_F(BrowseEditTest, ANarrowColumnKeepsTheFieldsTailBeyondIt) {
  OpenTable({{"NAME", 12}}, {{"abcdefghijkl"}});
  SetBrowseWindow(1, 1, 8, 25, 1, "");  // inner width 6: the column is 6 wide
  Ext(kF2);
  Key(8);  // the cursor stands on the last cell: Backspace removes "e"
  Key(13);
  Esc();
  BROWSE("");
  EXPECT_EQ(FieldText(1), "abcdf ghijkl");
}

TEST_F(BrowseEditTest, FollowAndNofollowAfterAMovingEdit) {
  struct Case {
    const char* command;
    int edited_row;  // data row of the edited record
    std::vector<std::string> rows;
    std::string current;
    int cursor_row;
  };
  const Case cases[] = {
      // The fifth row's record sorts last: it stays on the fifth row with the last
      // records of the order above it.
      {"", 4, {"A27", "A28", "A29", "A30", "Z05"}, "Z05", 4},
      // NOFOLLOW: redrawn from the record that was on the first row.
      {"nofollow", 4, {"A01", "A02", "A03", "A04", "A06"}, "A01", 0},
      // First row with NOFOLLOW: redrawn from the record on the second row.
      {"nofollow", 0, {"A02", "A03", "A04", "A05", "A06"}, "A02", 0},
      // First row followed: fewer predecessors than rows above it is none here.
      {"", 0, {"Z01", "", "", "", ""}, "Z01", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " row " + std::to_string(c.edited_row));
    KitReset();
    SetUp();
    OpenNames(Numbered("A", 30), true, 4);
    for (int i = 0; i < c.edited_row; ++i) Ext(kDown);
    Ext(kF2);
    Key(8);
    Key(8);
    Key(8);
    Type("Z0" + std::to_string(c.edited_row + 1));
    Key(13);
    View seen;
    Then([&] { seen = Look(); });
    Esc();
    BROWSE(c.command);
    EXPECT_EQ(seen.rows, c.rows);
    EXPECT_EQ(seen.current, c.current);
    EXPECT_EQ(seen.cursor_row, c.cursor_row);
  }
}

TEST_F(BrowseEditTest, AChangedKeyAfterTheSameNeighbourLeavesTheView) {
  OpenNames(Numbered("A", 30), true, 4);
  for (int i = 0; i < 4; ++i) Ext(kDown);
  Ext(kF2);
  Type("X");  // A05 -> A05X still follows A04; the full field ends the form
  View seen;
  Then([&] { seen = Look(); });
  Esc();
  BROWSE("");
  EXPECT_EQ(seen.rows, (std::vector<std::string>{"A01", "A02", "A03", "A04", "A05X"}));
  EXPECT_EQ(seen.current, "A05X");
  EXPECT_EQ(seen.cursor_row, 4);
}

TEST_F(BrowseEditTest, RefusedEditsLeaveTheTable) {
  struct Case {
    const char* command;
    const char* message;  // on the prompt row, "" for none
  };
  const Case cases[] = {
      {"nomodify", ""},
      {"fields [-NAME CITY]", "Editing this field not permitted. Press any key..."},
      {"fields [-NAME CITY] noprompt", ""},
      {"freeze CITY", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    KitReset();
    SetUp();
    OpenTable({{"NAME", 8}, {"CITY", 6}}, {{"Ann", "Leeds"}});
    std::string prompt;
    Ext(kF2);
    Barrier();  // refusals discard the keys waiting before it
    Then([&] { prompt = StatusRow(); });
    Type("Q");
    Barrier();
    Key(13);
    BROWSE(c.command);
    EXPECT_EQ(FieldText(1).substr(0, 3), "Ann");
    if (*c.message)
      EXPECT_EQ(prompt.substr(0, std::string(c.message).size()), c.message);
    else
      EXPECT_EQ(prompt.find("not permitted"), std::string::npos);
  }
}

TEST_F(BrowseEditTest, NumbersDatesAndLogicalsAreStoredBack) {
  WriteDbf("T.DBF", {{{"QTY", 'N', 4, 0}, {"COST", 'N', 7, 2}, {"WHEN", 'D', 8}, {"OK", 'L', 1}},
                     {std::string(" ") + "  12" + "   3.50" + "19950101" + "F"}});
  USE("T");
  Type("42");
  Key(13);
  // A field whose last place is typed ends its form by itself.
  Ext(kRight);
  Type("7.25");
  Ext(kRight);
  Type("020396");
  Ext(kRight);
  Type("T");
  Esc();
  BROWSE("");
  GO(1);
  EXPECT_EQ(FieldText(1), "  42");
  EXPECT_EQ(FieldText(2), "   7.25");
  EXPECT_EQ(FieldText(3), "02/03/96");
  EXPECT_EQ(FieldText(4), std::string(1, TrueLetter()));
}

TEST_F(BrowseEditTest, MemoColumnsOpenTheMemoEditor) {
  WriteDbf("T.DBF", {{{"NAME", 'C', 8}, {"NOTES", 'M', 10}},
                     {std::string(" ") + "Ann     " + std::string(10, ' ')}});
  USE("T");
  static std::vector<std::string> calls;
  calls.clear();
  MemoHooks hooks;
  hooks.EditMemo = [](int32_t& block, const std::string& options) {
    calls.push_back(std::to_string(block) + "/" + options);
    block = 7;
  };
  SetMemoHooks(hooks);
  std::string cell;
  Ext(kRight);
  Type("q");       // a typed character does not edit a memo column
  Ext(kCtrlHome);  // Ctrl-Home in a memo column does
  Barrier();
  Then([&] { cell = Text(11, kFirstDataRow, 4); });
  Esc();
  BROWSE("");
  EXPECT_EQ(calls, (std::vector<std::string>{"0/"}));
  EXPECT_EQ(cell, "MEMO");
  GO(1);
  int32_t block = 0;
  std::memcpy(&block, FieldAddress(2), sizeof block);
  EXPECT_EQ(block, 7);
  ClearMemoHooks();
}

TEST_F(BrowseEditTest, ReadOnlyBrowseShowsMemosOnlyWithShowMemos) {
  WriteDbf("T.DBF", {{{"NAME", 'C', 8}, {"NOTES", 'M', 10}},
                     {std::string(" ") + "Ann     " + "         3"}});
  const std::string before = ReadFileBytes("T.DBF");
  static std::vector<std::string> calls;
  MemoHooks hooks;
  hooks.EditMemo = [](int32_t& block, const std::string& options) {
    calls.push_back(std::to_string(block) + "/" + options);
    block = 9;  // an editor that changes the link anyway: the browse must not store it
  };
  SetMemoHooks(hooks);
  struct Case {
    const char* command;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"NOMODIFY", {}},
      {"NOMODIFY SHOWMEMOS", {"3/ PLAIN", "3/ PLAIN"}},
      {"PLAIN SHOWMEMOS", {"3/ PLAIN"}},  // F1 to F10 do nothing with PLAIN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    calls.clear();
    USE("T");
    Ext(kRight);
    Ext(kF2);
    Barrier();
    Ext(kCtrlHome);
    Barrier();
    Type("q");  // a typed character never opens a memo
    Barrier();
    Esc();
    BROWSE(c.command);
    EXPECT_EQ(calls, c.calls);
    GO(1);
    int32_t block = 0;
    std::memcpy(&block, FieldAddress(2), sizeof block);
    EXPECT_EQ(block, 3);
    CloseDatabases();
    EXPECT_EQ(ReadFileBytes("T.DBF"), before);
  }
  ClearMemoHooks();
}

}  // namespace
}  // namespace qv::test
