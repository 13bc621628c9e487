// The table commands of the browse and its menu: refusals, Append, Delete/Recall,
// Pack, Goto, Find, Search, Continue, Command.
#include "browse/browse_menu.h"

#include "table/country.h"
#include "table/escape.h"
#include "table/fields.h"
#include "tests/support/browse_test.h"

namespace qv::test {
namespace {

// Control characters count from A = 1, so U, the 21st letter, is 21. In the browse the key sets
// the deletion mark, or clears one already set.
constexpr uint8_t kCtrlU = 21;

// The keys and the Then() callbacks are queued first and run only inside BROWSE, so a test reads
// what its callbacks stored after BROWSE has returned.
class BrowseMenuTest : public BrowseTest {
 protected:
  // The prompt row while the browse waits after the keys pushed so far.
  void CapturePrompt(std::vector<std::string>& into) {
    // Without the barrier, a refusal that discards waiting input could also take what is queued
    // after this point.
    Barrier();
    // The callback keeps a reference to `into`, so the vector must live until BROWSE has returned.
    Then([&into] {
      std::string s = StatusRow();
      while (!s.empty() && s.back() == ' ') s.pop_back();
      into.push_back(s);
    });
  }
  static std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

// The catalogue's title browse.
constexpr const char* kTitles =
    R"(fields [TITLE VERSION "VERS" DISK_ID "ID" DESCRIPTIO  "DESCRIPTION" CODE DATE_PURCH "PURCHASED"  DATE_RCVD "RECEIVED" SUPPORT QTY COST SERIAL_NO "SERIAL NO"  NEW_OR_UPG "N/U" DISK_SIZE "SIZE" VENDOR TYPE COPY_PROT "CP"  PUBLISHER ] NoModify)";

// Of the four captures the first must show no message, because typing and F2 are ignored silently
// under NoModify. The other three each show a message that waits for a key, hence the blank pushed
// after each of them.
TEST_F(BrowseMenuTest, TitleBrowseRefusesEveryChange) {
  OpenTable({{"TITLE", 20}, {"VERSION", 4}, {"DISK_ID", 4}, {"CODE", 2}},
            {{"Alpha", "1.0", "A001", "WP"}, {"Beta", "2.0", "A002", "DB"}}, true);
  std::vector<std::string> prompts;
  Type("x");
  Barrier();  // each refusal discards the keys waiting before it
  Ext(kF2);
  Barrier();
  Type("y");
  CapturePrompt(prompts);
  Key(kCtrlU);
  CapturePrompt(prompts);
  Key(' ');
  Ext(kF3);
  CapturePrompt(prompts);
  Key(' ');
  Ext(kF4);
  CapturePrompt(prompts);
  Key(' ');
  Barrier();
  Esc();
  BROWSE(kTitles);
  ASSERT_EQ(prompts.size(), 4u);
  EXPECT_EQ(prompts[0].find("not permitted"), std::string::npos);  // typing and F2: nothing
  EXPECT_EQ(prompts[1], "Deleting Records not permitted. Press any key...");
  EXPECT_EQ(prompts[2], "Appending Records not permitted. Press any key...");
  EXPECT_EQ(prompts[3], "Packing not permitted. Press any key...");
  EXPECT_EQ(RecCount(), 2);
  GoTop();
  EXPECT_EQ(Trimmed(FieldText(1)), "Alpha");
  EXPECT_FALSE(Deleted());
  EXPECT_EQ(LastKey(), 27);
}

// With noprompt F3 asks nothing, so "Bob" goes straight into the new record. The refused Ctrl-U
// shows no message either, so no blank is pushed to dismiss one.
TEST_F(BrowseMenuTest, NopromptAppendsAtOnceAndRefusesSilently) {
  OpenTable({{"NAME", 8}, {"CITY", 6}}, {{"Ann", "Leeds"}});
  std::vector<std::string> prompts;
  Key(kCtrlU);
  CapturePrompt(prompts);
  Ext(kF3);
  Type("Bob");
  Key(13);
  Barrier();
  Esc();
  BROWSE("noprompt nodelete");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].find("not permitted"), std::string::npos);
  GO(1);
  EXPECT_FALSE(Deleted());
  ASSERT_EQ(RecCount(), 2);
  GO(2);
  EXPECT_EQ(Trimmed(FieldText(1)), "Bob");
}

// The first F3 is answered N and the second Y. Had N appended as well, the count would be 3
// instead of 2.
TEST_F(BrowseMenuTest, AppendAsksAndOnlyYesAppends) {
  OpenTable({{"NAME", 8}}, {{"Ann"}});
  std::vector<std::string> prompts;
  Ext(kF3);
  CapturePrompt(prompts);
  Type("N");
  Ext(kF3);
  Type("Y");
  Type("Cy");
  Key(13);
  Barrier();
  Esc();
  BROWSE("");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].substr(0, 26), "Proceed to append record? ");
  ASSERT_EQ(RecCount(), 2);
  GO(2);
  EXPECT_EQ(Trimmed(FieldText(1)), "Cy");
}

TEST_F(BrowseMenuTest, AfterAppendEnterMovesRightUntilAVerticalMove) {
  OpenTable({{"NAME", 8}, {"CITY", 6}, {"ZIP", 5}}, {{"Ann", "Leeds", "LS1"}});
  SetColors(7, 0, 0, 7);
  // Data row of the cursor: which column has the enhanced colour.
  auto cursor_col = [] {
    // First screen column of each cell: NAME starts at 2, CITY at 2 + 8 + 1 = 11, ZIP at 11 + 6 +
    // 1 = 18, the 1 being the separator. The enhanced colour set above, 0 on 7, reads back as
    // 0x70.
    for (int x : {2, 11, 18})
      if (Attr(x, kFirstDataRow + 1) == 0x70) return x;
    // No column starts at 0, so a missing highlight fails the comparison.
    return 0;
  };
  std::vector<int> cols;
  Ext(kF3);
  Type("Bob");
  Key(13);  // right
  Barrier();
  Then([&] { cols.push_back(cursor_col()); });
  Type("York");
  Key(13);  // right again
  Barrier();
  Then([&] { cols.push_back(cursor_col()); });
  Ext(kUp);
  Ext(kDown);
  // F2 opens the cell for editing, so the Enter that follows ends the edit; on a cell not being
  // edited Enter would end the browse. The cursor staying at 18 shows that Up and Down switched
  // off the move to the right.
  Ext(kF2);
  Key(13);  // stays
  Barrier();
  Then([&] { cols.push_back(cursor_col()); });
  Esc();
  BROWSE("noprompt");
  EXPECT_EQ(cols, (std::vector<int>{11, 18, 18}));
  GO(2);
  EXPECT_EQ(Trimmed(FieldText(2)), "York");
}

TEST_F(BrowseMenuTest, DeletingAHiddenRecordTakesItsRowAway) {
  OpenTable({{"NAME", 8}}, {{"A"}, {"B"}, {"C"}});
  // The filter hides a record as soon as it is marked deleted, so Ctrl-U on B changes which rows
  // belong on the screen.
  Set_Filter_To([] { return !Deleted(); });
  std::vector<std::string> rows;
  Ext(kDown);
  Key(kCtrlU);
  Barrier();
  Then([&] {
    rows = FirstCells(3, 1);
    rows.push_back(Trimmed(FieldText(1)));
  });
  Esc();
  BROWSE("");
  // C moves up into the row B had and becomes the current record; the third row is left blank.
  EXPECT_EQ(rows, (std::vector<std::string>{"A", "C", "", "C"}));
  // GO by number reaches record 2 although the filter hides it.
  GO(2);
  EXPECT_TRUE(Deleted());
  EXPECT_EQ(LastKey(), 27);
}

TEST_F(BrowseMenuTest, DeletingTheLastHiddenRecordEndsTheBrowse) {
  // The only visible record sits first, in the middle or last, in record and in
  // key order; deleting it leaves nothing to show and the browse returns by itself.
  struct Case {
    std::vector<int> deleted;
    int32_t visible;
    bool indexed;
  };
  // The names C, A, B give the key order 2, 3, 1. Record 1 is therefore first by number but last
  // by key, record 2 is in the middle by number but first by key, and record 3 is last by number
  // but in the middle by key.
  const std::vector<Case> cases = {
      {{2, 3}, 1, false}, {{1, 3}, 2, false}, {{1, 2}, 3, false},
      {{2, 3}, 1, true},  {{1, 3}, 2, true},  {{1, 2}, 3, true},
  };
  for (bool fatal : {false, true}) {  // the catalogue browses with errors not fatal
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.visible) + (c.indexed ? " indexed" : "") +
                   (fatal ? "" : " not fatal"));
      // All twelve combinations run inside one test, so the fixture is set up again for each.
      SetUp();
      OpenTable({{"NAME", 8}}, {{"C"}, {"A"}, {"B"}}, c.indexed, c.deleted);
      Set_Filter_To([] { return !Deleted(); });
      GoTop();
      // Checks the starting point: under the filter the top must be the one record not deleted, or
      // Ctrl-U would act on another.
      ASSERT_EQ(RecNo(), c.visible);
      if (!fatal) FatalErrorsOff();
      Key(kCtrlU);
      Key(13);  // would end a browse left open
      BROWSE("");
      FatalErrorsOn();
      EXPECT_EQ(LastKey(), kCtrlU);
      // The Enter is still unread, so it was Ctrl-U that ended the browse.
      EXPECT_EQ(headless::PendingInput(), 1u);
      // With errors not fatal, a failed move would not stop the run, so the error code is checked
      // too.
      EXPECT_EQ(ErrorCode(), 0);
      Set_Filter_To(nullptr);
      GO(c.visible);
      EXPECT_TRUE(Deleted());
    }
  }
}

// No filter is set here, so the record stays on its row and the same key can act on it twice.
TEST_F(BrowseMenuTest, DeleteThenRecallShowsTheMark) {
  OpenTable({{"NAME", 8}}, {{"A"}, {"B"}});
  std::vector<std::string> marks;
  Key(kCtrlU);
  Barrier();
  Then([&] { marks.push_back(StatusRow().substr(73, 3)); });
  Key(kCtrlU);
  Barrier();
  Then([&] { marks.push_back(StatusRow().substr(73, 3)); });
  Esc();
  BROWSE("");
  EXPECT_EQ(marks, (std::vector<std::string>{"Del", "   "}));
  GO(1);
  EXPECT_FALSE(Deleted());
}

TEST_F(BrowseMenuTest, GotoChecksTheRangeAndGoesThere) {
  OpenTable({{"NAME", 8}}, {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
  std::string message, top;
  Ext(kF5);
  // Backspace removes the digit already in the field, so that 9 is the whole number entered.
  Key(8);
  Type("9");
  Key(13);
  Barrier();
  Then([&] { message = headless::TextAt(19, 1, 30); });
  Key(' ');  // dismisses the range message, which then discards waiting keys
  Barrier();
  // F5 is not pressed again: after the range message the number is asked for once more.
  Key(8);
  Type("4");
  Key(13);
  Barrier();
  // The first letter of the top row joined to the current name: "DD" means that record 4 is
  // current and is also drawn on the top row.
  Then([&] { top = DataRow(0, 1) + Trimmed(FieldText(1)); });
  Esc();
  BROWSE("");
  EXPECT_EQ(message.substr(0, 14), "Range = 1 to 5");
  EXPECT_EQ(top, "DD");
}

TEST_F(BrowseMenuTest, SearchPassesOverMatchesInFieldsWithoutAColumn) {
  // "zebra" occurs in record 2 under NOTE, in record 4 under CITY and in record 5 under ZIP. Only
  // CITY is among the browse's columns, so record 4 is the one match that counts, and it is found
  // despite its capital Z.
  OpenTable({{"NAME", 8}, {"NOTE", 20}, {"CITY", 30}, {"ZIP", 40}},
            {{"Ann", "", "Leeds", ""},
             {"Bob", "zebra crossing", "York", ""},
             {"Cy", "", "Hull", ""},
             {"Di", "", "Zebraton", ""},
             {"Ed", "", "Derby", "zebra"}});
  std::vector<std::string> seen;
  Ext(kF8);
  Type("zebra");
  Key(13);
  Barrier();
  // This assignment replaces the whole vector, so it has to run before the later captures append
  // to it.
  Then([&] { seen = {DataRow(0, 8), Trimmed(FieldText(1)), Text(2, 2, 4)}; });
  Ext(kF9);  // Continue: the next match is in ZIP, not shown either
  CapturePrompt(seen);
  Key(' ');
  Barrier();
  Then([&] { seen.push_back(Trimmed(FieldText(1))); });
  Esc();
  BROWSE("fields [NAME CITY]");
  ASSERT_EQ(seen.size(), 5u);
  // Record 4 on the top row, CITY the current and first column shown.
  EXPECT_EQ(seen[0], "Zebraton");
  // The failed Continue leaves record 4 current, as seen[4] confirms below.
  EXPECT_EQ(seen[1], "Di");
  EXPECT_EQ(seen[2], "CITY");
  EXPECT_EQ(seen[3], "ZEBRA NOT found. Press any key...");
  EXPECT_EQ(seen[4], "Di");
}

TEST_F(BrowseMenuTest, FindByTheIndexOrStayWhenNotFound) {
  // The key order is APPLE, FIG, PEAR, PLUM. The partial key "PL" is enough to reach PLUM, while
  // KIWI would fall between FIG and PEAR, so staying on PLUM shows that a failed find does not
  // move to a neighbour.
  OpenTable({{"NAME", 8}}, {{"PEAR"}, {"APPLE"}, {"PLUM"}, {"FIG"}}, true);
  std::vector<std::string> seen;
  Ext(kF6);
  Type("PL");
  Key(13);
  Barrier();
  Then([&] { seen.push_back(DataRow(0, 4) + "/" + Trimmed(FieldText(1))); });
  Ext(kF6);
  Type("KIWI");
  Key(13);
  CapturePrompt(seen);
  Key(' ');
  Barrier();
  Then([&] { seen.push_back(DataRow(0, 4) + "/" + Trimmed(FieldText(1))); });
  Esc();
  BROWSE("");
  EXPECT_EQ(seen, (std::vector<std::string>{"PLUM/PLUM", "KIWI NOT found. Press any key...",
                                            "PLUM/PLUM"}));
}

TEST_F(BrowseMenuTest, FindWithoutAnIndexAndCommandWithoutCommandAreRefused) {
  // The table is opened without an index and BROWSE is given no `command` word, the two conditions
  // that F6 and F7 need.
  OpenTable({{"NAME", 8}}, {{"A"}});
  std::vector<std::string> prompts;
  Ext(kF6);
  CapturePrompt(prompts);
  Key(' ');
  Ext(kF7);
  CapturePrompt(prompts);
  Key(' ');
  Barrier();
  Esc();
  BROWSE("");
  EXPECT_EQ(prompts, (std::vector<std::string>{
                         "No Open Index. Finding records not permitted. Press any key...",
                         "Altering BROWSE Command not permitted. Press any key..."}));
}

TEST_F(BrowseMenuTest, CommandRebuildsTheColumns) {
  OpenTable({{"NAME", 8}, {"CITY", 6}}, {{"Ann", "Leeds"}});
  std::string heading;
  Ext(kF7);
  // Y is the 25th letter, so Ctrl-Y is 25. The field has to be emptied because the typed text is
  // to be the entire new command.
  Key(25);  // Ctrl-Y empties the field
  Type("fields [CITY] command");
  Key(13);
  Barrier();
  Then([&] { heading = Text(2, 2, 6); });
  Esc();
  BROWSE("command");
  // CITY now stands in the first inner column, where NAME was before.
  EXPECT_EQ(heading, "CITY  ");
}

TEST_F(BrowseMenuTest, PackThatEmptiesTheTableEndsTheBrowse) {
  // Both records are marked deleted, so the pack leaves nothing to show.
  OpenTable({{"NAME", 8}}, {{"A"}, {"B"}}, false, {1, 2});
  Ext(kF4);
  Type("Y");
  BROWSE("");  // no Escape: the browse ends by itself
  EXPECT_EQ(RecCount(), 0);
}

TEST_F(BrowseMenuTest, PackKeepsTheLiveRecordsAndGoesToTheTop) {
  OpenTable({{"NAME", 8}}, {{"A"}, {"B"}, {"C"}}, false, {2});
  std::vector<std::string> rows;
  // With noprompt the pack starts without a question, so no Y is pushed.
  Ext(kF4);
  Barrier();
  Then([&] { rows = FirstCells(3, 1); });
  Esc();
  BROWSE("noprompt");
  EXPECT_EQ(rows, (std::vector<std::string>{"A", "C", ""}));
  EXPECT_EQ(RecCount(), 2);
}

TEST_F(BrowseMenuTest, MenuListsWhatAppliesAndRunsTheChoice) {
  OpenTable({{"NAME", 8}}, {{"A"}, {"B"}, {"C"}}, true);
  std::vector<std::string> items;
  Ext(kF10);
  Barrier();
  Then([&] {
    // Seven menu rows, 5 to 11, are read while the menu is open. The name read after the choice
    // becomes the eighth item: C, the last record in key order, which is where Go Bottom leads.
    for (int r = 5; r <= 11; ++r) items.push_back(Trimmed(Text(67, r, 11)));
  });
  for (int i = 0; i < 3; ++i) Ext(kDown);  // Goto Find Go Top [Go Bottom]
  Key(13);
  Barrier();
  Then([&] { items.push_back(Trimmed(FieldText(1))); });
  Esc();
  BROWSE("nomodify");
  EXPECT_EQ(items, (std::vector<std::string>{"Goto", "Find", "Go Top", "Go Bottom", "Search",
                                             "Continue", "Quit Menu", "C"}));
}

}  // namespace
}  // namespace qv::test
