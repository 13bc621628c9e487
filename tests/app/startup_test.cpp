/*
 * Runs the program's start-up against a small catalogue on disk and checks what it leaves behind:
 * index files, the selected work area, the screen, standard error and the exit code. The fixture
 * writes the tables, a test then removes, damages or holds a file, starts the program and reads
 * the results back. Restart separates one run from the next, and the loops that damage or hold
 * files write the catalogue anew for each case. Keys and Then callbacks are queued before the
 * start, because start-up itself consumes them while its message is still on the screen.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/catalogue_records.h"
#include "app/catalogue_state.h"
#include "app/catalogue_tables.h"
#include "app/command_line.h"
#include "app/key_makers.h"
#include "app/palette.h"
#include "forms/get_table.h"
#include "index/index_sets.h"
#include "platform/dos_names.h"
#include "platform/exit.h"
#include "screen/screen_output.h"
#include "table/errors.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/app_test.h"
#include "tests/support/pass_through_files.h"

namespace qv::test {
namespace {

// The tables are written but the program is not started, so a test can still change the files
// before its first Start.
class StartUpTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteStandardCatalogue();
  }
};

// The order matters: the file-in-use test addresses DISKID.IND as element 4, here and in the list
// of bytes it builds from this array.
const char* const kIndexFiles[] = {"CATEGORY.IND", "PRGLIB.IND", "CATSORT.IND", "VENDOR.IND",
                                   "DISKID.IND",   "TPUB.IND",   "PUBLISH.IND"};

TEST_F(StartUpTest, FirstStartBuildsAllSevenIndexesAndEndsInAreaThree) {
  // An index that is not there reads as an empty string. Asserting that first gives the check
  // after Start its meaning: contents found then were written by this start.
  for (const char* f : kIndexFiles) ASSERT_EQ(ReadFileBytes(f), "") << f;
  Start();
  for (const char* f : kIndexFiles) EXPECT_NE(ReadFileBytes(f), "") << f;
  EXPECT_EQ(SelectedArea(), kPublisherArea);
  // Start-up ends in the publisher area, so the title area has to be selected before its orders
  // can be checked.
  Select(kTitleArea);
  EXPECT_EQ(CurrentOrder(), kByTitle);
  for (uint8_t order : {kByCategory, kByVendor, kByDiskId, kByPublisher}) {
    SET_ORDER_TO(order);
    EXPECT_EQ(CurrentOrder(), order);
  }
  // Start-up ends on a cleared screen, the cursor hidden.
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_FALSE(CursorVisible());
}

TEST_F(StartUpTest, OnlyTheMissingIndexIsRebuilt) {
  Start();
  Restart();
  std::remove("VENDOR.IND");
  // Taken between the two starts, so the comparison covers just what the second one does to
  // indexes that were still there.
  const std::string catsort = ReadFileBytes("CATSORT.IND");
  const std::string prglib = ReadFileBytes("PRGLIB.IND");
  Start();
  EXPECT_NE(ReadFileBytes("VENDOR.IND"), "");
  EXPECT_EQ(ReadFileBytes("CATSORT.IND"), catsort);
  EXPECT_EQ(ReadFileBytes("PRGLIB.IND"), prglib);
}

TEST_F(StartUpTest, UnreadableIndexIsRebuilt) {
  const struct {
    const char* name;
    // A std::string keeps its length, which the case made of three zero bytes needs; as a C string
    // it would read as empty.
    std::string bytes;
  } damaged[] = {{"PRGLIB.IND", "not an index at all"},
                 {"CATEGORY.IND", std::string(3, '\0')},
                 {"PUBLISH.IND", ""}};
  Start();
  Restart();
  for (const auto& d : damaged) WriteFileBytes(d.name, d.bytes);
  Start();
  // The longest planted damage is 19 bytes, so a file left as it was cannot pass the limit of 100.
  for (const auto& d : damaged) EXPECT_GT(ReadFileBytes(d.name).size(), 100u) << d.name;
  Select(kTitleArea);
  // Going to the top follows the index, so the expected first record shows that the rebuilt file
  // is usable as well as larger.
  GoTop();
  EXPECT_EQ(Catalogue().title.title.Str().substr(0, 12), "Abacus Books");
  Select(kCategoryArea);
  GoTop();
  EXPECT_EQ(Catalogue().category.code.Str(), "AC");
}

TEST_F(StartUpTest, OpenOrBuildWritesTheBuildingText) {
  Select(kTitleArea);
  USE("PRGLIB", &Catalogue().title, kTitleRecordSize);
  OpenOrBuild(VendorKeyMaker, "VENDOR", kByVendor, "Indexing by company");
  EXPECT_TRUE(ScreenHas("Indexing by company"));
  EXPECT_NE(ReadFileBytes("VENDOR.IND"), "");
  // An index that opens writes nothing.
  con::ClrScr();
  // VENDOR.IND exists by now, so this call takes the opening path. The screen was cleared before
  // it, or the text of the first call would still be found.
  OpenOrBuild(VendorKeyMaker, "VENDOR", kByVendor, "Indexing by company");
  EXPECT_FALSE(ScreenHas("Indexing by company"));
}

TEST_F(StartUpTest, MissingOrUnopenableTableStopsWithItsMessage) {
  struct Case {
    const char* file;
    std::function<void()> damage;  // none: the file is missing
    const char* built_before;      // an index of a table opened before it
  } cases[] = {
      {"CATEGORY.DBF", nullptr, nullptr},
      {"PRGLIB.DBF", nullptr, "CATEGORY.IND"},
      {"PUBLISH.DBF", nullptr, "DISKID.IND"},
      {"CATEGORY.DBF",  // fields that do not add up to the record buffer
       [] {
         WriteTable("CATEGORY.DBF", {{"CODE", 'C', 3}, {"DESCRIPTIO", 'C', 20}}, {});
       },
       nullptr},
      {"PUBLISH.DBF", [] { WriteFileBytes("PUBLISH.DBF", "this is no table"); }, "PRGLIB.IND"},
      {"PRGLIB.DBF", [] { WriteFileBytes("PRGLIB.DBF", std::string(40, '\x03')); }, "CATEGORY.IND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.damage ? " damaged" : " missing"));
    Restart();
    WriteStandardCatalogue();
    // Indexes left by the previous case would satisfy the built_before check without this start
    // having built anything.
    for (const char* f : kIndexFiles) std::remove(f);
    if (c.damage)
      c.damage();
    else
      std::remove(c.file);
    const std::string message = std::string("Database File ") + c.file + " not found....";
    bool shown = false;
    // The message has to be looked for from inside the run; once StartUntilItEnds returns, the box
    // can no longer be seen.
    Then([&] {
      shown = ScreenHas(message) && ScreenHas("Please restore the file before running the program");
    });
    Key(' ');
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartUntilItEnds(), 0);
    // The box is gone with the screen; standard error keeps the message.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quilvara: " + message + " Please restore the file before running the program\n");
    EXPECT_TRUE(shown);
    if (c.built_before) {
      EXPECT_NE(ReadFileBytes(c.built_before), "");
    }
    // The publisher table is opened last, so in each case start-up stops before it gets to this
    // index.
    EXPECT_EQ(ReadFileBytes("PUBLISH.IND"), "");
  }
}

// Passes every call through, noting the files created.
struct CreatedFiles : PassThroughFiles {
  std::vector<std::string> created;
  int Create(const std::string& n, dos::Handle& h) override {
    // Noted before the call is passed on, so an attempt that fails counts too.
    created.push_back(n);
    return P().Create(n, h);
  }
};

TEST_F(StartUpTest, UnreadableTableStopsWithItsOwnErrorAndLeavesEveryIndexAlone) {
  struct Case {
    const char* what;
    std::function<std::string(std::string)> damage;  // the PRGLIB.DBF bytes
  } cases[] = {
      {"cut short", [](std::string b) { return b.substr(0, b.size() - 300); }},
      {"header claims more records",
       [](std::string b) {
         // Byte 4 is the low byte of the record count in a DBF header. Adding 3 announces three
         // records the file does not hold, while the rest of the header stays valid.
         b[4] = static_cast<char>(b[4] + 3);
         return b;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    WriteStandardCatalogue();
    for (const char* f : kIndexFiles) std::remove(f);
    // A start on the good table builds the indexes first, so the later comparison is between real
    // contents and not between missing files.
    Start();
    Restart();
    std::map<std::string, std::string> before;
    for (const char* f : kIndexFiles) before[f] = ReadFileBytes(f);
    WriteFileBytes("PRGLIB.DBF", c.damage(ReadFileBytes("PRGLIB.DBF")));
    CreatedFiles files;
    int code = 0;
    {
      // The inner block limits the recording to this one start.
      FileSystemScope scope(&files);
      try {
        Start();
      } catch (const ProgramEnded& e) {
        code = e.code;
      }
    }
    // The streamed text is evaluated only when the check fails, which means the list has an
    // element to name.
    EXPECT_TRUE(files.created.empty())
        << "no index was rebuilt, starting " << *files.created.begin();
    EXPECT_EQ(code, 213);  // the table's read error, through the fatal error screen
    EXPECT_TRUE(ScreenHas("Program halted."));
    EXPECT_TRUE(ScreenHas("PRGLIB.DBF  [GetDbfRecord]"));
    for (const char* f : kIndexFiles) EXPECT_EQ(ReadFileBytes(f), before[f]) << f;
    EXPECT_FALSE(dos::FileExists("PRGLIB.IN~"));
  }
}

// Another program holding one of the catalogue's files (here: a handle of this test,
// which the file locks refuse just the same): start-up names the file, ends with 214,
// and neither builds nor touches an index.
TEST_F(StartUpTest, FileInUseStopsWithItsNameAndTouchesNoIndex) {
  // Answers with a fixed process number, so the test can expect an exact line on the screen. Cases
  // without it expect no such line.
  struct Holder : PassThroughFiles {
    long LockHolder(const std::string&) override { return 4321; }
  };
  struct Case {
    const char* file;
    bool holder_known;
    // VENDOR.IND is opened before DISKID.IND, so holding it stops start-up too early to build the
    // missing one. PUBLISH.IND comes after, so DISKID.IND has been rebuilt by then.
    bool diskid_built;  // the missing DISKID.IND comes before the held file
  } cases[] = {
      {"PRGLIB.DBF", false, false}, {"PRGLIB.DBT", true, false},  {"CATEGORY.DBF", false, false},
      {"VENDOR.IND", true, false},  {"PUBLISH.IND", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Restart();
    WriteStandardCatalogue();
    Start();  // every index there, to see that none changes
    Restart();
    std::vector<std::string> before;
    for (const char* f : kIndexFiles) before.push_back(ReadFileBytes(f));
    std::remove("DISKID.IND");  // missing: not built after a file was found in use
    // The bytes were read before the removal; an empty string is what the missing file gives if it
    // is rightly left unbuilt.
    before[4] = "";
    Holder holder;
    // Optional, so that the substitute is installed only for some cases and still removed at the
    // end of each pass. It is declared after holder and therefore destroyed before it.
    std::optional<FileSystemScope> scope;
    if (c.holder_known) scope.emplace(&holder);
    dos::Handle held;
    ASSERT_EQ(dos::Open(c.file, dos::OpenMode::kReadWrite, held), 0);
    const std::string message = std::string(c.file) + " is in use by another program.";
    bool shown = false, pid_shown = false, not_found = false;
    Then([&] {
      shown = ScreenHas(message);
      pid_shown = ScreenHas("Process 4321 has it open.");
      not_found = ScreenHas("not found");
    });
    Key(' ');
    testing::internal::CaptureStderr();
    int code = StartUntilItEnds();
    const std::string said = testing::internal::GetCapturedStderr();
    // The handle must stay open through the whole start, and be released before the next case
    // writes the catalogue again.
    dos::Close(held);
    EXPECT_EQ(code, 214);
    // Searching backwards from position 0 can match only at the very beginning, so this tests a
    // prefix and lets the process line follow.
    EXPECT_EQ(said.rfind("quilvara: " + message, 0), 0u) << said;
    EXPECT_EQ(said.find("Process 4321 has it open.") != std::string::npos, c.holder_known);
    EXPECT_TRUE(shown);
    EXPECT_EQ(pid_shown, c.holder_known);
    EXPECT_FALSE(not_found);
    for (size_t i = 0; i < before.size(); ++i) {
      if (i == 4 && c.diskid_built)
        EXPECT_NE(ReadFileBytes(kIndexFiles[i]), "");
      else
        EXPECT_EQ(ReadFileBytes(kIndexFiles[i]), before[i]) << kIndexFiles[i];
    }
  }
}

TEST_F(StartUpTest, PaletteByDisplayAndFirstParameter) {
  struct Case {
    bool color;
    const char* parameter;
    uint8_t normal, enhanced, selected;
    const char* left;
  } cases[] = {
      {true, "", 0x1F, 0x70, 0x2F, ""},     {true, "/m/", 0x07, 0x0F, 0x70, "["},
      {true, "/M/", 0x07, 0x0F, 0x70, "["}, {true, "/X/", 0x1F, 0x70, 0x2F, ""},
      {false, "", 0x07, 0x0F, 0x70, "["},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parameter) + (c.color ? " colour" : " mono"));
    Restart();
    headless::Options opt;
    opt.color = c.color;
    // The display has to be in place before Start, which picks the palette from it and the
    // parameter.
    headless::Install(opt);
    Start(c.parameter);
    EXPECT_EQ(NormalColor(), c.normal);
    EXPECT_EQ(EnhancedColor(), c.enhanced);
    EXPECT_EQ(SelectedColor(), c.selected);
    EXPECT_EQ(LeftDelimiter(), c.left);
    EXPECT_EQ(ActivePalette().monochrome, std::string(c.left) == "[");
  }
}

TEST(CommandLineTest, OnlyTheFirstParameterCountsAndHelpAndVersionEndAtOnce) {
  struct Case {
    std::vector<std::string> params;
    CommandLine::Action action;
    bool monochrome;  // on a colour display
  } cases[] = {
      {{}, CommandLine::kRun, false},
      {{"/m/"}, CommandLine::kRun, true},
      {{"x", "/M/"}, CommandLine::kRun, false},
      {{"/M/", "x"}, CommandLine::kRun, true},
      {{"--help"}, CommandLine::kHelp, false},
      {{"--version", "/M/"}, CommandLine::kVersion, false},
  };
  for (const Case& c : cases) {
    CommandLine cmd = ParseCommandLine(c.params);
    EXPECT_EQ(cmd.action, c.action);
    // Help and version end at once, so no palette is checked for them, even with /M/ as the second
    // parameter.
    if (cmd.action == CommandLine::kRun) {
      EXPECT_EQ(ChoosePalette(true, cmd.first_parameter).monochrome, c.monochrome);
    }
  }
}

TEST_F(StartUpTest, RelationKeepsCategoryOnTheTitlesCode) {
  // Replaces the standard titles before the start. GO takes record numbers, not index positions:
  // record 3 is "Three", although it sorts before "Two".
  WriteTable("PRGLIB.DBF", TitleFields(),
             {TitleRow("One", "DB"), TitleRow("Two", "QQ"), TitleRow("Three", "CM")});
  Start();
  Select(kTitleArea);
  GO(1);
  // The category area is never selected here; its record buffer changes because the relation
  // follows the move in the title area.
  EXPECT_EQ(Catalogue().category.code.Str(), "DB");
  GO(3);
  EXPECT_EQ(Catalogue().category.code.Str(), "CM");
  GO(2);  // a code the category table lacks: the failed FIND leaves it past its end
  // dEOF reports on the selected area, so the category area must be selected first.
  Select(kCategoryArea);
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(SelectedArea(), kCategoryArea);
}

TEST_F(StartUpTest, ShutdownResetsColoursClearsAndEndsWithZero) {
  Start();
  // Start-up already leaves a blank screen, so without this mark the blank row below would prove
  // nothing.
  WriteAt(1, 1, "x");
  // Starts at -1 so that a shutdown which returns without throwing is not taken for exit code 0.
  int code = -1;
  try {
    ShutdownProgram();
  } catch (const ProgramEnded& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(NormalColor(), 0x07);
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Attr(1, 1), 0x07);
}

}  // namespace
}  // namespace qv::test
