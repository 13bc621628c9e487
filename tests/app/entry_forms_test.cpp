/*
 * Drives the record screens of the titles, categories and publishers through their entry forms and
 * checks what reaches the screen and the files. A test first queues keys, with checks placed
 * between them by Then; Run opens the screen of one area and works through the queue, so the queue
 * has to lead back out, usually with one Esc for an open form and one for the screen's bar. Stored
 * results are then read from the tables and indexes without the engine, or through Select, GoTop
 * and the record buffer.
 */
#include "app/entry_forms.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

#include "app/catalogue_records.h"
#include "app/catalogue_state.h"
#include "app/record_screen.h"
#include "forms/read_gets.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/app_test.h"

namespace qv::test {
namespace {

// Ctrl-W closes a form and keeps what was typed; Ctrl-Y empties the field the cursor is in.
constexpr uint8_t kCtrlW = 23, kCtrlY = 25;

class EntryFormTest : public StartedCatalogueTest {
 protected:
  // Moves the cursor n fields on. A form opens on field 1, so Downs(3) right after that stops in
  // field 4; later calls count from wherever the cursor then stands.
  static void Downs(int n) {
    for (int i = 0; i < n; ++i) Ext(kScanDown);
  }
  // The records of a table as the file holds them, read without the engine.
  static std::vector<std::vector<std::string>> Rows(const char* file) {
    // A row starts with the deletion flag, so index n is field n: rows[4][14] is the vendor, field
    // 14, of record 5.
    return ReadTableRows(file);
  }
};

TEST_F(EntryFormTest, TitlesFormHelpLineOfEachField) {
  // In field order: entry i belongs to field i + 1.
  const char* help[] = {
      "Enter the TITLE of the software program",
      "Enter a disk number or other ID of your choice",
      "Enter a description of the program",
      "Enter a 2 character category code, or press F9 to select from a list.",
      "Enter the version of the program",
      "Enter the date the program was purchased  (year is 4 digits)",
      "Enter the date the program was received   (year is 4 digits)",
      "Enter the term of technical support    ( how many days, months, etc.)",
      "How many did you buy?",
      "How much did you pay for the program?       Press F9 to choose from a list.",
      "Enter the serial number of the program or user ID number",
      "Enter a N for NEW or U for UPGRADE",
      "Press <SPACE> to select disk size",
      "Where did you buy the program?",
      "Enter C for Commercial, S for Shareware, P for Public Domain, F for Freeware",
      "Press <SPACE> to select YES or NO",
      "Enter the name of the writer or publisher of the program or press F9",
      "Press Ctrl-Home to edit comments for this program"};
  Type("E");
  // The check runs later, inside Run, when i has moved on, so i is taken by value; help can go by
  // reference because it outlives Run.
  for (int i = 0; i < 18; ++i) {
    Then([i, &help] {
      EXPECT_EQ(CurrentGet(), i + 1);
      // Padding to 76 columns also catches the tail of a longer help line left over from the field
      // before.
      EXPECT_EQ(Text(1, 25, 76), PadTo(help[i], 76)) << i;
    });
    // No Down follows the eighteenth field, so the two Escs below find the form still open.
    if (i < 17) Ext(kScanDown);
  }
  Esc();
  Esc();
  Run(kTitleArea);
}

TEST_F(EntryFormTest, TitlesFormShowsLabelsAndTheCategoryDescription) {
  // No form is opened here: the labels and the description belong to the record screen itself, so
  // one Esc is enough to leave.
  Then([] {
    EXPECT_EQ(Text(6, 7, 19), "Category........:AC");
    EXPECT_EQ(Text(28, 7, 10), "Accounting");
    EXPECT_EQ(Text(6, 16, 22), "Disk Size.......:BOTH ");
    EXPECT_EQ(Text(6, 21, 17), "Comments........:");
  });
  Esc();
  Run(kTitleArea);
}

TEST_F(EntryFormTest, UnknownCategoryBeepsOpensTheListAndKeepsTheField) {
  const std::string before = ReadFileBytes("PRGLIB.DBF");
  Type("E");
  Downs(3);
  int beeps = 0;
  // The count is taken when the queue reaches this point, just before the bad code, so beeps from
  // earlier keys cannot make the later comparison pass.
  Then([&] { beeps = headless::BeepCount(); });
  Type("ZZ");  // fills the field: leaving it runs the look-up
  Then([&] {
    EXPECT_GT(headless::BeepCount(), beeps);
    EXPECT_EQ(Text(1, 25, 24), "    Not found in list...");
    EXPECT_EQ(Attr(5, 25), 0x74);
    EXPECT_TRUE(ScreenHas("Codes"));
    EXPECT_TRUE(ScreenHas(" AC  Accounting"));
  });
  Esc();  // no code chosen
  Then([] { EXPECT_TRUE(ScreenHas("Add a new category now?")); });
  // N declines the new category and leads back to the field, which still holds the unknown code.
  Type("N");
  Then([] {
    EXPECT_EQ(CurrentGet(), 4);
    // No category has the code: no description stands beside it.
    EXPECT_EQ(Text(6, 7, 19), "Category........:ZZ");
    // Columns 26 to 80, the rest of the row.
    EXPECT_EQ(Text(26, 7, 55), std::string(55, ' '));
  });
  Esc();
  Esc();
  Run(kTitleArea);
  EXPECT_EQ(ReadFileBytes("PRGLIB.DBF"), before);
}

TEST_F(EntryFormTest, EmptyCategoryAndCompanyFieldsNeedNoLookUp) {
  Type("E");
  Downs(3);
  // Two blanks fill the two-character field, so the cursor goes on by itself to field 5, and nine
  // Downs from there reach field 14.
  Type("  ");  // blank code: accepted, on to Version
  Then([] { EXPECT_EQ(CurrentGet(), 5); });
  Downs(9);  // Vendor
  Key(kCtrlY);
  Enter();
  Then([] { EXPECT_EQ(CurrentGet(), 15); });
  Key(kCtrlW);
  Esc();
  Run(kTitleArea);
  // The edited record is the first in title order, so GoTop brings it back into the record buffer.
  Select(kTitleArea);
  GoTop();
  EXPECT_EQ(Catalogue().title.code.Str(), "  ");
  EXPECT_EQ(RTrimmed(Catalogue().title.vendor.Str()), "");
}

// The look-up ignores case, but the field keeps the letters as typed: the stored vendor is still
// in lower case.
TEST_F(EntryFormTest, VendorTypedInLowerCaseIsFound) {
  Type("E");
  Downs(13);
  Key(kCtrlY);
  Type("bright meadow systems");
  // The name is shorter than the field, so Enter is needed to leave it and run the look-up.
  Enter();
  Then([] {
    EXPECT_EQ(CurrentGet(), 15);
    EXPECT_FALSE(ScreenHas("Not found in list..."));
  });
  Key(kCtrlW);
  Esc();
  Run(kTitleArea);
  auto rows = Rows("PRGLIB.DBF");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(RTrimmed(rows[4][14]), "bright meadow systems");  // Abacus Books, record 5
}

TEST_F(EntryFormTest, ImpossibleDateIsRefusedAndAValidOneStored) {
  Type("E");
  Downs(5);
  Then([] { EXPECT_EQ(Text(23, 9, 10), "01/02/1995"); });
  int beeps = 0;
  Then([&] { beeps = headless::BeepCount(); });
  Type("13451995");  // month 13: the field keeps the cursor
  Then([&] {
    EXPECT_GT(headless::BeepCount(), beeps);
    EXPECT_EQ(CurrentGet(), 6);
  });
  // Eight digits fill the field, month first; the table holds the year first, so 12311996 is
  // stored as 19961231.
  Type("12311996");
  Then([] { EXPECT_EQ(CurrentGet(), 7); });
  Key(kCtrlW);
  Esc();
  Run(kTitleArea);
  EXPECT_EQ(Rows("PRGLIB.DBF")[4][6], "19961231");
}

TEST_F(EntryFormTest, BlankDatesAreAcceptedWhenAdding) {
  Type("A");
  Type("Dateless");
  Enter();
  // Enter has left the title for field 2, and 2 + 3 + 3 = 8 is the field the check below expects.
  Downs(3);  // Disk ID, Description, Category (blank) to Version
  Downs(3);  // Version, then both blank dates
  Then([] { EXPECT_EQ(CurrentGet(), 8); });
  Key(kCtrlW);
  Esc();
  Run(kTitleArea);
  auto rows = Rows("PRGLIB.DBF");
  ASSERT_EQ(rows.size(), 6u);
  // A blank date is stored as eight spaces, the full width of the field.
  EXPECT_EQ(rows[5][6], "        ");
}

// Downs(9) reaches the cost, field 10. F9 there must neither open the codes or companies list nor
// move the cursor.
TEST_F(EntryFormTest, F9OnCostDoesNothing) {
  Type("E");
  Downs(9);
  Ext(kScanF9);
  Then([] {
    EXPECT_EQ(CurrentGet(), 10);
    EXPECT_FALSE(ScreenHas("Codes"));
    EXPECT_FALSE(ScreenHas("Companies"));
  });
  Esc();
  Esc();
  Run(kTitleArea);
}

TEST_F(EntryFormTest, CommentsAreEditedThroughCtrlHome) {
  Type("E");
  Downs(17);
  Then([] { EXPECT_EQ(CurrentGet(), 18); });
  headless::PushKey(0, 0x77);  // Ctrl-Home
  Then([] { EXPECT_TRUE(ScreenHas("Comments................Press CTRL-END to save & quit")); });
  Type("Bought at the fair");
  headless::PushKey(0, 0x75);  // Ctrl-End: store the text
  // Ctrl-End closes only the comments editor; the form is still open and needs its own Ctrl-W
  // before the record is stored.
  Key(kCtrlW);
  Esc();
  Run(kTitleArea);
  Select(kTitleArea);
  GoTop();  // Abacus Books, record 5
  const int32_t comments = Catalogue().title.comments;  // a packed field, read by value
  // The field holds the number of the memo block where the text starts; a number other than 0
  // shows that a block was given to it.
  ASSERT_NE(comments, 0);
  const std::string dbt = ReadFileBytes("PRGLIB.DBT");
  // The stored text is closed by a line end and the byte 0x1A, which marks the end of a memo.
  EXPECT_NE(dbt.find("Bought at the fair\r\n\x1a"), std::string::npos);
  auto rows = Rows("PRGLIB.DBF");
  EXPECT_EQ(std::stoi(rows[4][18]), comments);
}

// The F9 routine stays installed after the titles form has gone. Fields 4 and 14 are the category
// and the vendor in the titles form but City and Notes here, so a routine that went by the field
// number alone would open the codes or the companies list.
TEST_F(EntryFormTest, F9InThePublisherFormOpensNoList) {
  Select(kTitleArea);
  TitlesForm(kFormDisplay);  // installs the titles' F9 routine
  const std::string before = ReadFileBytes("PUBLISH.DBF");
  Type("E");
  Downs(3);  // City, the fourth field
  Ext(kScanF9);
  Then([] {
    EXPECT_EQ(CurrentGet(), 4);
    EXPECT_FALSE(ScreenHas("Codes"));
  });
  Downs(10);  // Notes, the fourteenth
  Ext(kScanF9);
  Then([] { EXPECT_FALSE(ScreenHas("Companies")); });
  Esc();
  Esc();
  Run(kPublisherArea);
  EXPECT_EQ(ReadFileBytes("PUBLISH.DBF"), before);
}

// One queue passes through two nested forms. The small category form, reached from the titles form
// by F9, Esc and Y, adds its record first and hands the new code back to field 4; then Ctrl-W
// saves the title that uses it. Both tables must therefore grow by one record.
TEST_F(EntryFormTest, AddTitleWithNewCategoryFromTheList) {
  Type("A");
  Type("Zephyr Draw");
  Enter();
  Downs(2);
  Ext(kScanF9);
  Then([] { EXPECT_TRUE(ScreenHas("Codes")); });
  Esc();
  Type("Y");
  Then([] { EXPECT_TRUE(ScreenHas("Add Category")); });
  Type("nw");  // upper-cased by the template; fills the field
  Type("Newcomers");
  Enter();  // past the last field: the category is added
  Then([] {
    EXPECT_EQ(CurrentGet(), 4);
    EXPECT_EQ(Text(23, 7, 2), "NW");
  });
  Key(kCtrlW);
  Esc();
  Run(kTitleArea);
  auto categories = Rows("CATEGORY.DBF");
  ASSERT_EQ(categories.size(), 5u);
  EXPECT_EQ(categories[4][1], "NW");
  EXPECT_EQ(RTrimmed(categories[4][2]), "Newcomers");
  auto titles = Rows("PRGLIB.DBF");
  ASSERT_EQ(titles.size(), 6u);
  EXPECT_EQ(RTrimmed(titles[5][1]), "Zephyr Draw");
  EXPECT_EQ(titles[5][4], "NW");
}

TEST_F(EntryFormTest, DuplicateCategoryFromTheListIsRefused) {
  Type("E");
  Downs(3);
  Ext(kScanF9);
  Esc();
  Type("Y");
  // Upper-cased this is AC, which the table already has; filling the field is enough to run the
  // duplicate check.
  Type("ac");
  Then([] { EXPECT_TRUE(ScreenHas("Cannot add duplicate Category Code...")); });
  Key(' ');
  Then([] { EXPECT_EQ(CurrentGet(), 1); });  // still in the code of the small form
  Esc();                                     // abandons the new category
  Esc();                                     // and the title
  Esc();
  Run(kTitleArea);
  EXPECT_EQ(Rows("CATEGORY.DBF").size(), 4u);
}

TEST_F(EntryFormTest, DuplicateCategoryAndCompanyRefusedInTheirForms) {
  struct Case {
    uint8_t area;
    const char* typed;
    const char* message;
    const char* file;
    size_t count;
  } cases[] = {
      {kCategoryArea, "db", "Cannot add duplicate Category Code...", "CATEGORY.DBF", 4},
      {kPublisherArea, "westbrook mail order", "Cannot add duplicate Company.....", "PUBLISH.DBF",
       3},
  };
  for (const Case& c : cases) {
    Type("A");
    Type(c.typed);
    // Two letters fill the category code and leave the field by themselves; a company name shorter
    // than its field needs Enter.
    if (c.area == kPublisherArea) Enter();
    // Run is called in the same pass of the loop, so the reference to c is still good when the
    // check runs.
    Then([&c] { EXPECT_TRUE(ScreenHas(c.message)) << c.message; });
    Key(' ');
    Esc();
    Esc();
    Run(c.area);
    EXPECT_EQ(Rows(c.file).size(), c.count) << c.file;
  }
}

// The first Esc leaves the form after something was typed, the second leaves the screen. Whole
// files are compared, so a changed header byte fails the test as well as a changed record.
TEST_F(EntryFormTest, EscInAFormChangesNothing) {
  struct Case {
    uint8_t area;
    const char* file;
    const char* mode;
  } cases[] = {{kTitleArea, "PRGLIB.DBF", "E"},
               {kCategoryArea, "CATEGORY.DBF", "E"},
               {kPublisherArea, "PUBLISH.DBF", "A"}};
  for (const Case& c : cases) {
    const std::string before = ReadFileBytes(c.file);
    Type(c.mode);
    Type("Xq");
    Esc();
    Esc();
    Run(c.area);
    EXPECT_EQ(ReadFileBytes(c.file), before) << c.file;
  }
}

// A form left without typing anything writes nothing, on every way out of it. In an
// Add the duplicate check of the key field goes back to the record the screen stood
// on, and that must not make the blank copy look changed.
TEST_F(EntryFormTest, UntouchedFormWritesNothing) {
  // The keys must end at the bar, since the loop adds just one Esc for leaving the screen. Cases
  // that reach a small form through a title therefore close that title with an Esc of their own.
  struct Case {
    const char* name;
    uint8_t area;
    std::function<void()> keys;  // from the record screen's bar back to the bar
  } cases[] = {
      {"categories, Enter twice", kCategoryArea,
       [] {
         Type("A");
         Enter();
         Enter();
       }},
      {"categories, Ctrl-W at once", kCategoryArea,
       [] {
         Type("A");
         Key(kCtrlW);
       }},
      {"publishers, Enter through all 14 fields", kPublisherArea,
       [] {
         Type("A");
         for (int i = 0; i < 14; ++i) Enter();
       }},
      {"publishers, Ctrl-W at once", kPublisherArea,
       [] {
         Type("A");
         Key(kCtrlW);
       }},
      {"Add Category from a title, Enter twice", kTitleArea,
       [] {
         Type("E");
         Downs(3);
         Ext(kScanF9);
         Esc();
         Type("Y");
         Then([] { EXPECT_TRUE(ScreenHas("Add Category")); });
         Enter();
         Enter();
         Then([] { EXPECT_EQ(CurrentGet(), 4); });
         Esc();
       }},
      {"Add Category from a title, Ctrl-W", kTitleArea,
       [] {
         Type("E");
         Downs(3);
         Ext(kScanF9);
         Esc();
         Type("Y");
         Key(kCtrlW);
         Esc();
       }},
      {"Add Company from a title's company, Enter through all 13 fields", kTitleArea,
       [] {
         Type("E");
         Downs(16);
         Ext(kScanF9);
         Esc();
         Type("Y");
         Then([] { EXPECT_TRUE(ScreenHas("Add Company")); });
         // The small company form has 13 fields, one fewer than the publishers' own form; the last
         // Enter ends it and the cursor returns to field 17.
         for (int i = 0; i < 13; ++i) Enter();
         Then([] { EXPECT_EQ(CurrentGet(), 17); });
         Esc();
       }},
      {"Add Company from a title's vendor, Ctrl-W", kTitleArea,
       [] {
         Type("E");
         Downs(13);
         Ext(kScanF9);
         Esc();
         Type("Y");
         Key(kCtrlW);
         Esc();
       }},
      {"titles, Edit, Enter through all 18 fields", kTitleArea,
       [] {
         Type("E");
         for (int i = 0; i < 18; ++i) Enter();
       }},
      {"categories, Edit, Enter twice", kCategoryArea,
       [] {
         Type("E");
         Enter();
         Enter();
       }},
      {"publishers, Edit, Ctrl-W", kPublisherArea,
       [] {
         Type("E");
         Key(kCtrlW);
       }},
  };
  const char* tables[] = {"CATEGORY.DBF", "PRGLIB.DBF", "PUBLISH.DBF"};
  const char* indexes[] = {"CATEGORY.IND", "PRGLIB.IND", "CATSORT.IND", "VENDOR.IND",
                           "DISKID.IND",   "TPUB.IND",   "PUBLISH.IND"};
  // The fixture has already started the catalogue for the first case.
  bool first = true;
  for (const Case& c : cases) {
    if (!first) {  // each case on the standard catalogue as it was written
      Restart();
      WriteStandardCatalogue();
      Start();
    }
    first = false;
    std::vector<size_t> records;
    for (const char* t : tables) records.push_back(Rows(t).size());
    // Index files are compared by their keys and record numbers, the tables and memo files byte by
    // byte.
    std::vector<std::vector<std::pair<std::string, int32_t>>> keys;
    for (const char* i : indexes) keys.push_back(ReadIndexKeys(i));
    std::vector<std::string> bytes;
    for (const char* f : {"CATEGORY.DBF", "PRGLIB.DBF", "PRGLIB.DBT", "PUBLISH.DBF", "PUBLISH.DBT"})
      bytes.push_back(ReadFileBytes(f));
    c.keys();
    Esc();  // Quit
    Run(c.area);
    for (size_t i = 0; i < std::size(tables); ++i)
      EXPECT_EQ(Rows(tables[i]).size(), records[i]) << c.name << ": " << tables[i];
    for (size_t i = 0; i < std::size(indexes); ++i) {
      const auto now = ReadIndexKeys(indexes[i]);
      EXPECT_EQ(now.size(), keys[i].size()) << c.name << ": " << indexes[i];
      EXPECT_EQ(now, keys[i]) << c.name << ": " << indexes[i];
    }
    size_t k = 0;
    // This list must name the same files in the same order as the one that filled bytes, because k
    // pairs them by position.
    for (const char* f : {"CATEGORY.DBF", "PRGLIB.DBF", "PRGLIB.DBT", "PUBLISH.DBF", "PUBLISH.DBT"})
      EXPECT_EQ(ReadFileBytes(f), bytes[k++]) << c.name << ": " << f;
  }
  // The keys the test compares are there to compare.
  EXPECT_EQ(ReadIndexKeys("CATEGORY.IND").size(), 4u);
  EXPECT_EQ(ReadIndexKeys("PRGLIB.IND").size(), 5u);
  EXPECT_EQ(ReadIndexKeys("PUBLISH.IND").size(), 3u);
  // And an Add that is typed into still appends, with its key in the index.
  Type("A");
  // The code fills its field and moves on; Games is shorter than the description, so Enter ends
  // the form and appends the fifth category.
  Type("gm");
  Type("Games");
  Enter();
  Esc();
  Run(kCategoryArea);
  EXPECT_EQ(Rows("CATEGORY.DBF").size(), 5u);
  EXPECT_EQ(ReadIndexKeys("CATEGORY.IND").size(), 5u);
}

// A look-up moves the category table; an abandoned edit must not leave the titles
// screen showing the description of the code that was typed and thrown away.
TEST_F(EntryFormTest, AbandonedEditShowsTheTitlesOwnCategoryAgain) {
  // Both passes are queued before the one Run below, so the check takes end_key by value. Each of
  // the two keys must lead back to the bar, or the next E would not open the form again.
  for (uint8_t end_key : {uint8_t(27), uint8_t(17)}) {  // Esc, Ctrl-Q
    Type("E");
    Downs(3);
    Type("WP");  // an existing code: the look-up finds it and shows its description
    Then([] {
      EXPECT_FALSE(ScreenHas("Accounting"));
      EXPECT_EQ(Text(28, 7, 20), PadTo("Word processing", 20));
    });
    Key(end_key);
    Then([end_key] {
      EXPECT_EQ(Text(6, 7, 19), "Category........:AC") << int(end_key);
      EXPECT_EQ(Text(28, 7, 20), PadTo("Accounting", 20)) << int(end_key);
    });
  }
  Esc();
  Run(kTitleArea);
}

// The screen opens on the first title in title order, which is record 5 of the file. A changed
// rows[4] beside an unchanged rows[0] shows that the right record was written, and five rows show
// that none was appended.
TEST_F(EntryFormTest, EditChangesTheCurrentRecordOnly) {
  Type("E");
  Key(kCtrlY);
  Type("Abacus Books Deluxe");
  Key(kCtrlW);
  Esc();
  Run(kTitleArea);
  auto rows = Rows("PRGLIB.DBF");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(RTrimmed(rows[4][1]), "Abacus Books Deluxe");
  EXPECT_EQ(RTrimmed(rows[0][1]), "Quillpoint Writer");
}

// With no record to edit, E starts a blank one and the form appends it. The table is replaced
// between Restart and Start, so that the catalogue opens it already empty.
TEST_F(EntryFormTest, EditOnAnEmptyTableActsAsAdd) {
  Restart();
  WriteTable("CATEGORY.DBF", CategoryFields(), {});
  Start();
  Type("E");
  Type("gm");
  Type("Games");
  Enter();
  Esc();
  Run(kCategoryArea);
  auto rows = Rows("CATEGORY.DBF");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], "GM");
  EXPECT_EQ(RTrimmed(rows[0][2]), "Games");
}

}  // namespace
}  // namespace qv::test
