/*
 * Drives the record screen with scripted keys and checks what it shows and which record it leaves
 * current. The usual test queues its whole script first: key helpers and Then add keys and checks
 * to one sequence, and Run then works through it for one table. A check placed in Then sees the
 * screen as it stands between two keys, while code after Run sees the state the screen left
 * behind. The script has to end with the Esc that leaves the screen. The last two tests call the
 * command text and key translation functions directly, without a screen.
 */
#include "app/record_screen.h"

#include <gtest/gtest.h>

#include "app/app_hooks.h"
#include "app/catalogue_records.h"
#include "app/catalogue_state.h"
#include "index/index_sets.h"
#include "table/escape.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/app_test.h"

namespace qv::test {
namespace {

class RecordScreenTest : public StartedCatalogueTest {
 protected:
  // Reads the catalogue's shared record at the moment of the call, so between keys it must be
  // called inside a Then. Called while the script is still being queued, it would give the title
  // from before Run.
  static std::string Title() { return RTrimmed(Catalogue().title.title.Str()); }
};

// One blank leads and one parts the words, which fixes the columns: Next starts at 2, Previous at
// 7, Top at 16, up to Quit at 76. The text is 79 characters long, so the test pads it to 80 to
// compare a whole row.
const std::string kBar =
    " Next Previous Top Bottom Search Find Limit Edit Add Del View Report Clean Quit";

struct StatusCase {
  uint8_t area;
  const char* status;  // from column 21
  int form_col, form_row;
  const char* form_text;
};

TEST_F(RecordScreenTest, StatusLineFormAndCommandBarOfEachTable) {
  const StatusCase cases[] = {
      {kCategoryArea, " Total Records:    4 File: CATEGORY Last Update: 12/20/2026", 6, 5,
       "Code........:AC"},
      {kTitleArea, " Total Records:    5 File: PRGLIB Last Update: 12/20/2026", 6, 3,
       "Title...........:Abacus Books"},
      {kPublisherArea, " Total Records:    3 File: PUBLISH Last Update: 12/20/2026", 6, 4,
       "Company....:Bright Meadow Systems"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.status);
    // A check that never runs cannot fail, so the flag proves that the queued block was reached.
    bool seen = false;
    // Capturing c and seen by reference is sound here because Run is called within the same loop
    // pass.
    Then([&] {
      seen = true;
      EXPECT_EQ(Text(2, 1, 10), "12/20/2026");
      // Columns 13 to 19 hold DELETED for a marked record, and the first record is not marked.
      EXPECT_EQ(Text(13, 1, 7), "       ");
      EXPECT_EQ(Text(21, 1, int(strlen(c.status))), c.status);
      // The mask drops the blink bit, so column 13 passes along with the steady ones: 0xF0 & 0x7F
      // is 0x70.
      for (int col : {1, 2, 13, 21, 80}) EXPECT_EQ(Attr(col, 1) & 0x7F, 0x70) << col;
      EXPECT_EQ(Attr(13, 1), 0xF0);  // blinking black on light grey
      EXPECT_EQ(Text(c.form_col, c.form_row, int(strlen(c.form_text))), c.form_text);
      // 0xC4 is the single horizontal line of the PC character set.
      EXPECT_EQ(Row(23), std::string(80, char(0xC4)));
      EXPECT_EQ(Row(24), PadTo(kBar, 80));
      // The first letter of each word after Next is yellow on blue; Next is left out because the
      // bar stands on it.
      for (int col : {7, 16, 20, 27, 34, 39, 45, 50, 54, 58, 63, 70, 76})
        EXPECT_EQ(Attr(col, 24), 0x1E) << col;
      EXPECT_EQ(Attr(3, 24), 0x0E);  // the bar on Next, yellow on black
      EXPECT_EQ(Text(1, 25, 20), "Display next record.");
      EXPECT_EQ(Attr(1, 25), 0x0E);
      // The hint is expected for the titles only; the other tables must leave the same 28 columns,
      // 53 to 80, blank.
      std::string hint = c.area == kTitleArea ? "Press  F10  to change Index " : PadTo("", 28);
      EXPECT_EQ(Text(53, 25, 28), hint);
    });
    Esc();
    Run(c.area);
    EXPECT_TRUE(seen);
  }
}

TEST_F(RecordScreenTest, FindAndLimitDescriptionsFollowTableAndOrder) {
  struct Case {
    uint8_t area, order;
    const char* find;
    const char* limit;
  } cases[] = {
      {kCategoryArea, 1, "Find record by index (CATEGORY CODE field).",
       "Specify index filter (CATEGORY CODE field)."},
      {kTitleArea, 1, "Find record by index (TITLE field).", "Specify index filter (TITLE field)."},
      {kTitleArea, 2, "Find record by index (CATEGORY CODE field).",
       "Specify index filter (CATEGORY CODE field)."},
      {kTitleArea, 3, "Find record by index (VENDOR field).",
       "Specify index filter (VENDOR field)."},
      {kTitleArea, 4, "", ""},
      {kTitleArea, 5, "", ""},
      {kPublisherArea, 1, "Find record by index (COMPANY).",
       "Specify index filter (PUBLISHER field)."},
  };
  for (const Case& c : cases) {
    Select(c.area);
    SET_ORDER_TO(c.order);
    // 6 and 7 are the places of Find and Limit on the command bar, counted from Next as 1. The
    // call is given no table or order, so both must be selected before it.
    EXPECT_EQ(CommandDescription(6), c.find) << int(c.area) << int(c.order);
    EXPECT_EQ(CommandDescription(7), c.limit) << int(c.area) << int(c.order);
  }
}

TEST_F(RecordScreenTest, NavigationKeysAndBeepsAtTheEnds) {
  std::vector<std::string> seen;
  // Queues a look at the title rather than taking it now; the six notes then give the path through
  // the records in key order.
  auto note = [&] { Then([&] { seen.push_back(Title()); }); };
  int beeps = 0;
  note();          // Abacus Books
  Ext(kScanDown);  // Next
  note();          // Beta Base
  Type("P");       // Previous
  // The count is read by a queued step because the beeps happen during Run; read here directly, it
  // would miss those of the earlier keys.
  Then([&] { beeps = headless::BeepCount(); });
  Ext(kScanUp);  // Previous on the first: beep, stays
  Then([&] {
    EXPECT_GT(headless::BeepCount(), beeps);
    seen.push_back(Title());
  });
  Ext(kScanEnd);  // Bottom
  note();         // Quillpoint Writer
  Then([&] { beeps = headless::BeepCount(); });
  Ext(kScanPgDn);  // Next on the last: beep, stays on the last
  Then([&] {
    EXPECT_GT(headless::BeepCount(), beeps);
    seen.push_back(Title());
  });
  Ext(kScanHome);  // Top
  note();
  Esc();
  Run(kTitleArea);
  const std::vector<std::string> expected = {"Abacus Books",      "Beta Base",
                                             "Abacus Books",      "Quillpoint Writer",
                                             "Quillpoint Writer", "Abacus Books"};
  EXPECT_EQ(seen, expected);
}

TEST_F(RecordScreenTest, OneRecordNextAndPreviousDoNotBeep) {
  // The fixture has already started the catalogue, so it is closed before the table file is
  // replaced and started again to open the one-record file.
  Restart();
  WriteTable("PUBLISH.DBF", PublisherFields(), {PublisherRow("Only One")});
  Start();
  // Can be read directly, since nothing is queued yet and the start is already over.
  int beeps = headless::BeepCount();
  Type("NP");
  Esc();
  Run(kPublisherArea);
  EXPECT_EQ(headless::BeepCount(), beeps);
  EXPECT_EQ(RecNo(), 1);
}

TEST_F(RecordScreenTest, FindWithLowerCaseTitle) {
  Type("F");
  Then([] { EXPECT_EQ(Text(1, 25, 22), " Enter TITLE to find: "); });
  Type("beta");
  Enter();
  Then([] { EXPECT_EQ(Title(), "Beta Base"); });
  Type("F");
  // The prompt takes 22 columns, so the field starts at 23. It offers the last text again, in the
  // capitals that Find turned it into.
  Then([] { EXPECT_EQ(Text(23, 25, 5), "BETA "); });
  // The first Esc leaves the Find prompt, the second the record screen.
  Esc();
  Esc();
  Run(kTitleArea);
  EXPECT_EQ(Catalogue().search_text, "BETA");
}

TEST_F(RecordScreenTest, FindNotFoundNamesTheTextAndGoesBack) {
  // Starts from the second title, so that going back to it can be told from a jump to the top.
  Ext(kScanDown);
  Type("F");
  Type("zz");
  Enter();
  Then([] { EXPECT_TRUE(ScreenHas("\"ZZ\" not found....")); });
  Key(' ');
  Then([] { EXPECT_EQ(Title(), "Beta Base"); });
  Esc();
  Run(kTitleArea);
}

TEST_F(RecordScreenTest, LimitOnCategoryIndexWithOneLetter) {
  Ext(kScanF10);  // to the category index
  // The notice about the changed index waits for a key; without this one it would take the L.
  Key(' ');
  Type("L");
  Then([] { EXPECT_EQ(Text(1, 25, 35), " Enter CATEGORY CODE filter value: "); });
  Type("m");
  Enter();
  Then([] { EXPECT_EQ(Title(), "Comet Term"); });  // CM, first code holding M
  Type("N");
  Then([] { EXPECT_EQ(Title(), "Beta Base"); });  // DB: the filter is gone
  Esc();
  Run(kTitleArea);
  EXPECT_EQ(Catalogue().filter_text, "M");
}

TEST_F(RecordScreenTest, LimitWithoutMatchSaysSoAndGoesToTheTop) {
  // Moves off the first title, or the jump to the top after a failed Limit would not show.
  Ext(kScanDown);
  Type("L");
  Type("qqq");
  Enter();
  Then([] { EXPECT_TRUE(ScreenHas("No records contain the specified string...")); });
  Key(' ');
  Then([] { EXPECT_EQ(Title(), "Abacus Books"); });
  Esc();
  Run(kTitleArea);
}

// Find and Search edit the one remembered search text: Esc in either keeps what was
// typed, and the other prompt shows it. A text longer than Search's 20 columns (Find's
// field holds 30) scrolls in Search's field and is kept whole.
TEST_F(RecordScreenTest, EscInFindAndSearchKeepsTheTypedText) {
  struct Case {
    const char* command;
    const char* other;
    int other_col;  // where the other prompt's field starts
  } cases[] = {{"F", "S", 56}, {"S", "F", 23}};
  for (const Case& c : cases) {
    Type(c.command);
    Type("qz");
    // Closes the prompt only, and the text stays in small letters as typed; Find's capitals come
    // with Enter.
    Esc();
    // The case is copied because these checks run after the loop has ended.
    Then([c] {
      EXPECT_EQ(Catalogue().search_text, "qz") << c.command;
      EXPECT_EQ(Title(), "Abacus Books") << c.command;  // nothing was looked for
    });
    Type(c.other);
    Then([c] { EXPECT_EQ(Text(c.other_col, 25, 3), "qz ") << c.command; });
    Esc();
  }
  const std::string longer = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // 26 characters
  // Queued, so that the long text is set only after the checks of both cases above.
  Then([&] { Catalogue().search_text = longer; });
  Type("S");
  Then([] {
    EXPECT_EQ(Text(56, 25, 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(Text(76, 25, 5), "     ");
  });
  Esc();
  Then([&] { EXPECT_EQ(Catalogue().search_text, longer); });
  // Search keeps no typed-ahead key while the escape switch is on (see below).
  Then([] { DisableEscape(); });
  Type("S");
  Enter();  // searches for the whole text
  Then([&] { EXPECT_TRUE(ScreenHas("\"" + longer + "\" not found...")); });
  Key(' ');
  Then([] { EnableEscape(); });
  Esc();
  Run(kTitleArea);
  EXPECT_EQ(Catalogue().search_text, longer);
}

// Search and Pack drop keys typed ahead while the escape switch is on; the scripted
// keys are all typed ahead, so these tests run with the switch off.
TEST_F(RecordScreenTest, SearchAsksToContinueAndReportsNotFoundAgain) {
  DisableEscape();
  std::vector<std::string> shown;
  Type("S");
  Then([] {
    EXPECT_EQ(Text(1, 25, 55), " Enter string to locate (all fields will be searched): ");
    // The field ends at column 75; nothing of the F10 hint is left beyond it.
    EXPECT_EQ(Text(76, 25, 5), "     ");
  });
  Type("westbrook");
  Enter();
  // One round for each match. The third Y finds nothing more and brings the "not found again"
  // notice.
  for (int i = 0; i < 3; ++i) {
    Then([&] {
      EXPECT_TRUE(ScreenHas("Continue searching?"));
      shown.push_back(Title());
    });
    Type("Y");
  }
  Then([] { EXPECT_TRUE(ScreenHas("\"westbrook\" not found again...")); });
  Key(' ');
  Then([] { EXPECT_EQ(Title(), "Abacus Books"); });
  Esc();
  Run(kTitleArea);
  // File order: titles 1, 4 and 5 were bought from Westbrook.
  const std::vector<std::string> expected = {"Quillpoint Writer", "Comet Term", "Abacus Books"};
  EXPECT_EQ(shown, expected);
}

TEST_F(RecordScreenTest, SearchStopsOnTheMatchWhenNotContinued) {
  DisableEscape();
  Type("S");
  Type("MEADOW");
  // The search ignores case: the capitals match Bright Meadow Systems, and N then stays on that
  // title.
  Enter();
  Type("N");
  Esc();
  Run(kTitleArea);
  EXPECT_EQ(Title(), "Beta Base");
}

TEST_F(RecordScreenTest, DelMarksAndUndeletes) {
  Type("D");
  Then([] {
    EXPECT_EQ(Text(13, 1, 7), "DELETED");
    EXPECT_TRUE(Deleted());
  });
  Ext(kScanRight);  // the bar over Previous and back to Del shows its description
  Ext(kScanLeft);
  Then([] { EXPECT_EQ(Text(1, 25, 25), "Un-delete current record."); });
  Type("D");
  Then([] {
    EXPECT_EQ(Text(13, 1, 7), "       ");
    EXPECT_FALSE(Deleted());
  });
  Esc();
  Run(kCategoryArea);
  Select(kCategoryArea);
  GoTop();
  EXPECT_FALSE(Deleted());
}

TEST_F(RecordScreenTest, F10FiveTimesCyclesThroughTheIndexes) {
  const char* messages[] = {
      "Index has been changed to CATEGORY CODE...", "Index has been changed to VENDOR....",
      "Index has been changed to DISK ID...", "Index has been changed to PUBLISHER...",
      "Index has been changed to TITLE...."};
  const uint8_t orders[] = {2, 3, 4, 5, 1};
  for (int i = 0; i < 5; ++i) {
    Ext(kScanF10);
    // The index is copied because it changes before Run; the arrays outlive Run and can be
    // referred to.
    Then([i, &messages, &orders] {
      EXPECT_TRUE(ScreenHas(messages[i])) << i;
      EXPECT_EQ(CurrentOrder(), orders[i]);
    });
    Key(' ');
  }
  Esc();
  Run(kTitleArea);
  Select(kTitleArea);
  EXPECT_EQ(CurrentOrder(), 1);
}

TEST_F(RecordScreenTest, CleanRemovesDeletedRecords) {
  DisableEscape();
  Type("D");
  Type("C");
  Then([] { EXPECT_TRUE(ScreenHas("Remove all records marked as deleted?")); });
  Type("Y");
  Esc();
  Run(kCategoryArea);
  Select(kCategoryArea);
  // Of the four categories the marked first one, AC, is gone, which makes CM the new top.
  EXPECT_EQ(RecCount(), 3);
  GoTop();
  EXPECT_EQ(Catalogue().category.code.Str(), "CM");
}

// The hooks capture nothing and report through these globals. The test sets the counts to zero
// before Run so that they hold its own calls alone, and the area shows which table was selected
// when View called its hook.
uint8_t g_hook_area = 0;
int g_view_calls = 0, g_report_calls = 0;

TEST_F(RecordScreenTest, ViewAndReportGoThroughTheirHooks) {
  ViewHook = [] {
    ++g_view_calls;
    g_hook_area = SelectedArea();
  };
  ReportHook = [] { ++g_report_calls; };
  g_view_calls = g_report_calls = 0;
  Type("VR");
  Esc();
  Run(kPublisherArea);
  EXPECT_EQ(g_view_calls, 1);
  EXPECT_EQ(g_hook_area, kPublisherArea);
  EXPECT_EQ(g_report_calls, 1);
}

TEST_F(RecordScreenTest, EmptyTableRefusesCommandsThatNeedRecords) {
  Restart();
  WriteTable("CATEGORY.DBF", CategoryFields(), {});
  Start();
  for (char c : std::string("NPSFLDVC")) {
    Key(uint8_t(c));
    Then([c] { EXPECT_TRUE(ScreenHas("Database is empty...")) << c; });
    Key(' ');
  }
  // Top and Bottom are accepted without a notice. A notice would swallow the next key, and the
  // script would run short of its closing Esc.
  Type("TB");
  Esc();
  Run(kCategoryArea);
  EXPECT_EQ(headless::PendingInput(), 0u);
}

TEST(ViewCommands, ByTableAndOrderWithTheirDoubleBlanks) {
  EXPECT_EQ(BrowseCommandFor(kCategoryArea, 1),
            "fields [CODE DESCRIPTIO \"DESCRIPTION\"] NoModify");
  EXPECT_EQ(BrowseCommandFor(kPublisherArea, 1), "nomodify");
  const std::string by_title = BrowseCommandFor(kTitleArea, 1);
  // rfind with position 0 looks at the start only, so a result of 0 means "begins with".
  EXPECT_EQ(by_title.rfind("fields [TITLE VERSION \"VERS\" DISK_ID \"ID\" DESCRIPTIO  ", 0), 0u);
  EXPECT_NE(by_title.find("DESCRIPTIO  \"DESCRIPTION\" CODE"), std::string::npos);
  const char* leading[] = {"fields [TITLE ", "fields [CODE TITLE ", "fields [VENDOR TITLE ",
                           "fields [DISK_ID \"ID\" TITLE ", "fields [PUBLISHER DISK_ID "};
  // Each order puts its own key field first, so that the browse columns follow the sort: order 3
  // starts with VENDOR, order 4 with DISK_ID.
  for (uint8_t order = 1; order <= 5; ++order) {
    const std::string cmd = BrowseCommandFor(kTitleArea, order);
    EXPECT_EQ(cmd.rfind(leading[order - 1], 0), 0u) << int(order);
    // The closing "] NoModify" is 10 characters long; substr would throw on a command shorter than
    // that.
    EXPECT_EQ(cmd.substr(cmd.size() - 10), "] NoModify") << int(order);
  }
  EXPECT_NE(BrowseCommandFor(kTitleArea, 5).find("\"CP\"  ] NoModify"), std::string::npos);
}

// S stands for no fixed command: the second value decides, giving T for 1, N for 3 or 24, P for 5
// or 18 and B for 26. F and E come through unchanged with the values given here.
TEST(BarKeys, TranslatedToCommands) {
  struct {
    uint8_t key, last, expected;
  } cases[] = {{'S', 1, 'T'},  {'S', 3, 'N'},  {'S', 24, 'N'}, {'S', 5, 'P'},
               {'S', 18, 'P'}, {'S', 26, 'B'}, {'F', 13, 'F'}, {'E', 19, 'E'}};
  for (auto& c : cases) EXPECT_EQ(TranslateBarKey(c.key, c.last), c.expected) << int(c.last);
}

}  // namespace
}  // namespace qv::test
