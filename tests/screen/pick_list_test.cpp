/*
 * Drives the pick list and the file picker through a scripted keyboard and mouse. Each test queues
 * its keys, clicks and snapshot actions first, then calls the picker, which works through that
 * queue and returns a line number, a record number or a path. The box is gone from the screen by
 * the time the call returns, so its look is checked in cells copied by a queued action while it
 * was open. That action must therefore stand in the queue before the key that ends the list.
 */
#include "screen/pick_list.h"

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/dos_dir.h"
#include "screen/screen_output.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/index_test.h"  // WriteKeys: table files written byte by byte
#include "tests/support/screen_test.h"

namespace qv {
namespace {

using test::kDown;
using test::kEnd;
using test::kHome;
using test::kLeft;
using test::kPgDn;
using test::kRight;
using test::kUp;
using test::ScreenTest;

// The default box: columns 11-31, rows 11-21, nine rows of 19 columns inside.
class PickListTest : public ScreenTest {
 protected:
  // The closure holds its own copy of the lines, so the argument may be a temporary. Positions
  // count from 1; one outside 1 to the number of lines would index past the vector.
  static PickDisplay Lines(const std::vector<std::string>& lines) {
    return [lines](int32_t pos) { return lines[pos - 1]; };
  }
  static std::vector<std::string> Numbered(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back(" Line " + std::to_string(i));
    return v;
  }
  // Runs a list with a snapshot taken when the script reaches the action.
  std::vector<pc::Cell> shown_;
  // Runs when the picker reaches this point of the script, so the copy shows the effect of the
  // keys queued before it. A later snapshot replaces shown_.
  void SnapshotHere() {
    headless::PushAction([this] { shown_ = Snapshot(); });
  }
  // Takes 1-based screen coordinates, while shown_ is a flat array of 80-column rows: column 12,
  // row 12 is index 11 * 80 + 11 = 891. A snapshot must have been taken first, or shown_ is empty.
  std::string ShownText(int col, int row, int len) const {
    std::string s;
    for (int i = 0; i < len; ++i) s += static_cast<char>(shown_[(row - 1) * 80 + col - 1 + i].ch);
    return s;
  }
  uint8_t ShownAttr(int col, int row) const { return shown_[(row - 1) * 80 + col - 1].attr; }
};

// Each line starts with a blank, so the letter search has to look past it. The C lines are 3, 4
// and 6, with a D line between them.
const std::vector<std::string> kCategories = {" AC Accounting",     " BU Business",
                                              " CO Communications", " CA Design",
                                              " DB Database",       " CX Other"};

TEST_F(PickListTest, LetterSearchMovesToTheNextLineStartingWithTheLetter) {
  struct Case {
    std::string typed;
    int32_t result;
  };
  for (const Case& c : {Case{"c", 3}, Case{"cc", 4}, Case{"ccc", 6}, Case{"cccc", 3}, Case{"d", 5},
                        Case{"dd", 5}, Case{"z", 1}, Case{"b", 2}}) {
    headless::PushText(c.typed);
    headless::PushKey(13);
    EXPECT_EQ(PickList(Lines(kCategories), 1, 6, 1), c.result) << c.typed;
  }
  SetPickLetterSearch(false);
  headless::PushText("c");
  headless::PushKey(13);
  EXPECT_EQ(PickList(Lines(kCategories), 1, 6, 1), 1);
}

TEST_F(PickListTest, DrawsTheBoxTheLinesAndTheBar) {
  FillScreen(0x1E);
  const auto before = Snapshot();
  SnapshotHere();
  headless::PushKey(27);
  EXPECT_EQ(PickList(Lines(kCategories), 6, 1, 2), 0);  // ends given in the wrong order
  EXPECT_TRUE(Snapshot() == before);                    // the screen comes back
  EXPECT_FALSE(ZeroBased());
  EXPECT_EQ(ShownText(11, 11, 21), "\xDA" + std::string(19, '\xC4') + "\xBF");
  EXPECT_EQ(ShownText(12, 12, 19), " AC Accounting     ");
  EXPECT_EQ(ShownText(12, 13, 19), " BU Business       ");
  EXPECT_EQ(ShownText(12, 17, 19), " CX Other          ");
  // Row 18 is the seventh inside row. Six entries leave it blank because this box keeps its set
  // height.
  EXPECT_EQ(ShownText(12, 18, 19), std::string(19, ' '));
  EXPECT_EQ(ShownAttr(12, 12), 0x07);
  for (int c = 12; c <= 30; ++c) EXPECT_EQ(ShownAttr(c, 13), 0x70) << c;  // bar on line 2
  // Column 31 is the frame, so the bar ends at column 30.
  EXPECT_EQ(ShownAttr(31, 13), 0x07);
}

TEST_F(PickListTest, ScrollingKeysAndArrows) {
  const auto lines = Numbered(30);
  struct Case {
    std::vector<uint8_t> scans;
    int32_t result;
    std::string top_line;  // first line shown when the snapshot is taken
    // An arrow (0x18 up, 0x19 down) shows while lines are hidden on that side; otherwise the cell
    // keeps the frame character 0xB3.
    uint8_t up, down;      // the scroll cells on the right frame line
  };
  const Case cases[] = {
      {{}, 1, " Line 1", 0xB3, 0x19},
      {{kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown},
       11,
       " Line 3",
       0x18,
       0x19},
      {{kPgDn, kPgDn}, 19, " Line 11", 0x18, 0x19},
      {{kPgDn, kPgDn, kPgDn, kPgDn}, 30, " Line 22", 0x18, 0xB3},
      {{kPgDn, kPgDn, kHome}, 1, " Line 1", 0xB3, 0x19},
      {{kUp}, 1, " Line 1", 0xB3, 0x19},
  };
  for (const Case& c : cases) {
    for (uint8_t s : c.scans) headless::PushExtended(s);
    SnapshotHere();
    headless::PushKey(13);
    EXPECT_EQ(PickList(Lines(lines), 1, 30, 1), c.result);
    EXPECT_EQ(ShownText(12, 12, static_cast<int>(c.top_line.size())), c.top_line);
    // Zero-based row 18 and column 30 are row 19, column 31 on the screen; the down cell is one
    // row below.
    EXPECT_EQ(shown_[18 * 80 + 30].ch, c.up);
    EXPECT_EQ(shown_[19 * 80 + 30].ch, c.down);
  }
  // Starting in the middle puts the bar near the middle of the box.
  SnapshotHere();
  headless::PushKey(13);
  EXPECT_EQ(PickList(Lines(lines), 1, 30, 15), 15);
  EXPECT_EQ(ShownText(12, 12, 8), " Line 11");
  EXPECT_EQ(ShownAttr(12, 16), 0x70);
}

TEST_F(PickListTest, EndRunsToTheLastLineUnlessAKeyIsPressed) {
  const auto lines = Numbered(40);
  headless::PushExtended(kEnd);
  headless::PushMouse(70, 2, 0);  // a report in front of Enter: no key is waiting meanwhile
  headless::PushKey(13);
  EXPECT_EQ(PickList(Lines(lines), 1, 40, 1), 40);
  headless::PushExtended(kEnd);
  headless::PushKey(13);  // typed ahead: End stops after one line
  EXPECT_EQ(PickList(Lines(lines), 1, 40, 1), 2);
}

TEST_F(PickListTest, MouseMovesScrollsAndChooses) {
  const auto lines = Numbered(30);
  headless::PushClick(15, 14);  // third row: the bar moves there
  headless::PushClick(15, 14);  // again at once: a double click chooses
  EXPECT_EQ(PickList(Lines(lines), 1, 30, 1), 3);
  // One click just moves the bar, so Enter is needed to choose.
  headless::PushClick(15, 14);
  headless::PushKey(13);
  EXPECT_EQ(PickList(Lines(lines), 1, 30, 1), 3);
  headless::PushClick(20, 15, 1);  // a right press in the box
  EXPECT_EQ(PickList(Lines(lines), 1, 30, 1), 0);
  // Two quick presses here scroll twice instead of choosing. The bar goes 1, 2, 3, then 4 from the
  // click below the box, and back to 3.
  headless::PushClick(31, 20);  // the lower scroll cell
  headless::PushClick(31, 20);
  headless::PushClick(40, 23);  // below the box: one more
  headless::PushClick(31, 19);  // the upper scroll cell: one back
  headless::PushKey(13);
  EXPECT_EQ(PickList(Lines(lines), 1, 30, 1), 3);
}

TEST_F(PickListTest, SidewaysExit) {
  headless::PushExtended(kLeft);
  headless::PushKey(27);
  EXPECT_EQ(PickList(Lines(kCategories), 1, 6, 1), 0);
  // With this setting Left and Right end the list at once with -1 and -2, values no line number
  // can take. Without it Left is ignored and Esc gives 0.
  SetPickSideways(true);
  headless::PushExtended(kLeft);
  EXPECT_EQ(PickList(Lines(kCategories), 1, 6, 1), -1);
  headless::PushExtended(kRight);
  EXPECT_EQ(PickList(Lines(kCategories), 1, 6, 1), -2);
}

TEST_F(PickListTest, RecordModeFollowsTheTable) {
  test::WriteKeys("CODES.DBF", {"AA", "BB", "CC", "DD", "EE"}, 2);
  USE("CODES");
  // In this mode the callback receives a distance to skip from the current record, not a line
  // number. It moves the table itself and reads the record number afterwards.
  auto display = [](int32_t count) {
    SKIP(count);
    return " record " + std::to_string(RecNo());
  };
  GO(3);
  SnapshotHere();
  headless::PushExtended(kDown);
  headless::PushKey(13);
  // A start of 0 takes the current record as the starting line: record 3, then one step down gives
  // 4.
  EXPECT_EQ(PickList(display, 1, 5, 0), 4);
  EXPECT_EQ(ShownText(12, 12, 9), " record 1");
  EXPECT_EQ(ShownAttr(12, 14), 0x70);  // the bar started on record 3
  GoBottom();
  SKIP(1);  // at the end of the table: the list starts on the last record
  ASSERT_TRUE(dEOF());
  headless::PushKey(13);
  EXPECT_EQ(PickList(display, 1, 5, 0), 5);
  headless::PushKey(27);
  EXPECT_EQ(PickList(display, 1, 5, 0), 0);
}

TEST_F(PickListTest, SettingsClampAndWiden) {
  SetPickList(40, 20, 10, 5, 2, "");  // corners in either order
  SnapshotHere();
  headless::PushKey(27);
  PickList(Lines(kCategories), 1, 6, 1);
  // The sorted corners are column 10, row 5 and column 40, row 20, drawn here with the double
  // frame.
  EXPECT_EQ(shown_[4 * 80 + 9].ch, 0xC9);
  EXPECT_EQ(shown_[19 * 80 + 39].ch, 0xBC);
  SetPickList(70, 10, 90, 40, 1, "");  // beyond the screen
  SnapshotHere();
  headless::PushKey(27);
  PickList(Lines(kCategories), 1, 6, 1);
  // The right edge is held at column 80 and the bottom at row 25.
  EXPECT_EQ(shown_[9 * 80 + 79].ch, 0xBF);
  EXPECT_EQ(shown_[24 * 80 + 79].ch, 0xD9);
  SetPickList(10, 5, 15, 12, 1, "A long list title");  // widened to fit the title
  SetPickColors(15, 2, 15, 2);                         // equal colours: the bar swaps them
  SnapshotHere();
  headless::PushKey(27);
  PickList(Lines(kCategories), 1, 6, 1);
  // The title has 17 characters, so the inside spans columns 11 to 27 and the right corner moves
  // from column 15 to 28.
  EXPECT_EQ(shown_[4 * 80 + 9 + 18].ch, 0xBF);
  // Swapping 15 on 2 puts 2 on 15, but a background keeps three bits, so 15 becomes 7 and the bar
  // is 0x72.
  EXPECT_EQ(ShownAttr(11, 6), 0x72);
  EXPECT_EQ(ShownAttr(11, 7), 0x2F);
}

class PickFileTest : public PickListTest {
 protected:
  // The base set-up runs before the files are made in the current directory. Each temporary stream
  // closes at the end of its statement, so the contents are on disk before a picker looks. The
  // five bytes of alpha.txt and the one byte of gamma.dat are checked later as sizes.
  void SetUp() override {
    PickListTest::SetUp();
    std::ofstream("alpha.txt") << "hello";
    std::ofstream("beta.txt") << "b";
    std::ofstream("gamma.dat") << "g";
    std::ofstream(".secret.txt") << "s";
    std::filesystem::create_directory("sub");
  }
  static std::string Full(const std::string& name) { return dos::FullPath(name); }
};

TEST_F(PickFileTest, ChoosesAFileByMaskAndKeywords) {
  struct Case {
    std::string spec;
    std::vector<uint8_t> downs;
    std::string result;
  };
  // Masks and seed names match in either case. NOEXTENSION changes the line shown, not the path
  // returned, and seed= puts the bar on the named entry before the first key.
  const Case cases[] = {
      {"*.TXT", {}, "alpha.txt"},
      {"*.txt", {kDown}, "beta.txt"},
      {"*.TXT NOEXTENSION", {kDown}, "beta.txt"},
      {"*.TXT seed=BETA.TXT", {}, "beta.txt"},
      {"*.* ADDDIRECTORIES", {}, "sub"},
      {"*.TXT HIDDEN", {}, ".secret.txt"},
      {"*.* DIRECTORY", {}, "sub"},
  };
  for (const Case& c : cases) {
    for (uint8_t s : c.downs) headless::PushExtended(s);
    headless::PushKey(13);
    EXPECT_EQ(PickFile(c.spec), Full(c.result)) << c.spec;
  }
  headless::PushKey(13);
  PickFile("*.DAT");
  EXPECT_EQ(PickedFileEntry().name, "gamma.dat");
  EXPECT_EQ(PickedFileEntry().size, 1u);
  headless::PushKey(27);
  EXPECT_EQ(PickFile("*.TXT"), "");
}

TEST_F(PickFileTest, LinesAndBoxSize) {
  SnapshotHere();
  headless::PushKey(27);
  PickFile("*.TXT NOEXTENSION");
  // Names without extension: 10 columns inside, as tall as the two entries need.
  EXPECT_EQ(ShownText(11, 11, 12), "\xDA" + std::string(10, '\xC4') + "\xBF");
  EXPECT_EQ(ShownText(12, 12, 10), " alpha    ");
  EXPECT_EQ(ShownText(12, 13, 10), " beta     ");
  // The two entries fill rows 12 and 13, which puts the bottom frame on row 14.
  EXPECT_EQ(shown_[13 * 80 + 10].ch, 0xC0);

  SnapshotHere();
  headless::PushKey(27);
  PickFile("*.TXT SIZE&DATE");
  // Name and size take 25 columns, and the date and time with their blanks take 17, so the line is
  // 42 wide. The date is matched by pattern because the files are made during the run.
  std::string line = ShownText(12, 12, 42);
  EXPECT_EQ(line.substr(0, 25), " alpha.txt              5");
  EXPECT_TRUE(std::regex_match(line.substr(25), std::regex(R"( \d\d-\d\d-\d\d \d\d:\d\d[ap] )")))
      << line;
  EXPECT_EQ(shown_[10 * 80 + 10 + 43].ch, 0xBF);
  CenturyOn();
  SnapshotHere();
  headless::PushKey(27);
  PickFile("*.TXT SIZE&DATE");
  // Four-digit years add two columns, 44 in place of 42.
  EXPECT_TRUE(std::regex_match(ShownText(12, 12, 44).substr(25),
                               std::regex(R"( \d\d-\d\d-\d{4} \d\d:\d\d[ap] )")));
}

TEST_F(PickFileTest, NoFilesBox) {
  FillScreen(0x1E);
  const auto before = Snapshot();
  SnapshotHere();
  headless::PushKey('x');
  headless::PushKey(27);
  EXPECT_EQ(PickFile("*.XYZ"), "");
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_EQ(ShownText(11, 11, 14), "\xDA\xC4Press <Esc>\xBF");
  EXPECT_EQ(ShownText(11, 12, 14), "\xB3  No Files  \xB3");
  EXPECT_EQ(shown_[12 * 80 + 10].ch, 0xC0);
  headless::PushClick(15, 12, 1);  // a right click in it closes it too
  EXPECT_EQ(PickFile("NONE.*"), "");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(PickListTest, SettingsComeBackWhole) {
  SetPickList(5, 5, 19, 20, 2, "Files");
  SetPickColors(15, 2, 15, 4);
  // Must be read before the next two calls, which change each value set above so that the restore
  // has something to undo.
  PickListSettings saved = GetPickListSettings();
  SetPickList(11, 11, 31, 21, 1, "");
  SetPickColors(7, 0, 0, 7);
  SetPickListSettings(saved);
  SnapshotHere();
  headless::PushKey(27);
  PickList(Lines(kCategories), 1, 6, 1);
  EXPECT_EQ(shown_[4 * 80 + 4].ch, 0xC9);
  EXPECT_EQ(shown_[19 * 80 + 18].ch, 0xBC);
  EXPECT_EQ(ShownAttr(7, 6), 0x4F);  // the bar
  EXPECT_EQ(ShownAttr(7, 7), 0x2F);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(PickFileTest, AttributeKeywordsChooseTheEntries) {
  struct Case {
    std::string spec;
    std::vector<std::string> names;  // in the order shown; none: the "No Files" box
  };
  // HIDDEN or DIRECTORY alone leaves out the plain files; NORMAL brings them back, and
  // ADDDIRECTORIES adds to them. No file of the fixture is read-only or a system file, hence the
  // two empty lists.
  const Case cases[] = {
      {"*.*", {"alpha.txt", "beta.txt", "gamma.dat"}},
      {"*.* HIDDEN", {".secret.txt"}},
      {"*.* HIDDEN NORMAL", {".secret.txt", "alpha.txt", "beta.txt", "gamma.dat"}},
      {"*.* DIRECTORY", {"[sub]"}},
      {"*.* ANYFILE", {".secret.txt", "[sub]", "alpha.txt", "beta.txt", "gamma.dat"}},
      {"*.* ADDDIRECTORIES", {"[sub]", "alpha.txt", "beta.txt", "gamma.dat"}},
      {"*.* READONLY", {}},
      {"*.* SYSTEM", {}},
  };
  for (const Case& c : cases) {
    SnapshotHere();
    headless::PushKey(27);
    EXPECT_EQ(PickFile(c.spec), "");
    SCOPED_TRACE(c.spec);
    if (c.names.empty()) {
      EXPECT_EQ(ShownText(14, 12, 8), "No Files");
      continue;
    }
    // Esc gives the same empty result for each case, so the entries are checked in the snapshot.
    // The blank compared after each name shows that nothing longer stands there.
    for (size_t i = 0; i < c.names.size(); ++i)
      EXPECT_EQ(
          ShownText(12, 12 + static_cast<int>(i), 1 + static_cast<int>(c.names[i].size()) + 1),
          " " + c.names[i] + " ");
    EXPECT_EQ(shown_[(11 + c.names.size()) * 80 + 10].ch, 0xC0);  // as tall as needed
  }
}

}  // namespace
}  // namespace qv
