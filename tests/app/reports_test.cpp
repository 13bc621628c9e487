// The eight catalogue reports on the bundled sample catalogue, run to files and
// compared with the expected texts in tests/app/golden/; their totals are checked
// against sums computed here from the catalogue's CSV sources.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "app/main_menu.h"
#include "app/reports_menu.h"
#include "index/index_sets.h"
#include "platform/dos_names.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "report/report_engine.h"
#include "screen/screen_output.h"
#include "table/errors.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/work_areas.h"
#include "tests/support/app_test.h"

namespace qv {
namespace {

using test::CatalogueTest;

// Rows of a CSV file with quoted fields that may hold commas, quotes and line ends.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  std::string text = test::ReadFileBytes(path);
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
    } else if (c != '\r') {
      field += c;
    }
  }
  if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// The numbers of a report line's last column ("1,234.50" -> 1234.5).
double LastNumber(const std::string& line) {
  std::string digits;
  size_t end = line.find_last_not_of(' ');
  size_t start = line.find_last_of(' ', end);
  for (char c : line.substr(start + 1, end - start))
    if (c != ',') digits += c;
  return std::atof(digits.c_str());
}

// How many blank-separated words of a line there are.
size_t WordCount(const std::string& line) {
  std::istringstream in(line);
  size_t n = 0;
  for (std::string w; in >> w;) ++n;
  return n;
}

class ReportsTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    std::string cmd = "QV_BUILD_DIR='" + std::string(QV_BINARY_DIR) + "' '" + test::SourceDir() +
                      "/tools/make-sample.sh' cat >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ASSERT_EQ(chdir("cat"), 0);
    Start();
  }
  void TearDown() override {
    if (chdir("..") != 0) {
    }
    CatalogueTest::TearDown();
  }

  // Runs one report as the Report command does, to NAME.TXT.
  std::string Run(const std::string& name, uint8_t area, uint8_t order) {
    Select(area);
    if (order) SET_ORDER_TO(order);
    GoTop();
    headless::SetNow({2026, 12, 20, 10, 0, 0, 0});
    ReportForm(name + " TO FILE " + name + ".TXT");
    EXPECT_EQ(ErrorCode(), 0) << ErrorText();
    return test::ReadFileBytes(name + ".TXT");
  }

  static std::string Golden(const std::string& name) {
    return test::SourceDir() + "/tests/app/golden/" + name + ".TXT";
  }
};

TEST_F(ReportsTest, EveryReportMatchesItsExpectedText) {
  struct Case {
    const char* name;
    uint8_t area, order;
  } cases[] = {{"PRGLIB", 2, 1},   {"CATSORT", 2, 2},  {"CATSUMRY", 2, 2}, {"COMMENTS", 2, 1},
               {"PUBLISHR", 3, 0}, {"CATEGORY", 1, 0}, {"DISKID", 2, 4},   {"TPUB", 2, 5}};
  const bool update = std::getenv("QV_UPDATE_GOLDEN") != nullptr;
  for (const Case& c : cases) {
    std::string out = Run(c.name, c.area, c.order);
    if (update) test::WriteFileBytes(Golden(c.name), out);
    EXPECT_EQ(out, test::ReadFileBytes(Golden(c.name))) << c.name;
  }
}

TEST_F(ReportsTest, CategoryTotalsAddUpToTheData) {
  // Costs per category code, from the CSV source.
  auto rows = ReadCsv(test::SourceDir() + "/data/PRGLIB.csv");
  ASSERT_GT(rows.size(), 1u);
  size_t code_col = 0, cost_col = 0;
  for (size_t i = 0; i < rows[0].size(); ++i) {
    if (rows[0][i] == "CODE") code_col = i;
    if (rows[0][i] == "COST") cost_col = i;
  }
  std::map<std::string, double> by_code;
  double grand = 0;
  for (size_t r = 1; r < rows.size(); ++r) {
    double cost = std::atof(rows[r][cost_col].c_str());
    by_code[rows[r][code_col]] += cost;
    grand += cost;
  }
  // "Total cost only": the one column is the cost, and every total line holds the
  // cost total alone.
  std::istringstream in(Run("CATSUMRY", 2, 2));
  std::string line, code;
  std::map<std::string, double> printed;
  double printed_grand = -1;
  bool next_is_sub = false, next_is_grand = false;
  bool headings_seen = false;
  while (std::getline(in, line)) {
    if (!headings_seen && line.find("Total Cost") != std::string::npos) {
      EXPECT_EQ(WordCount(line), 2u) << line;
      headings_seen = true;
    }
    if (next_is_sub || next_is_grand) {
      EXPECT_EQ(WordCount(line), 1u) << line;
    }
    if (line.find("** Category ") != std::string::npos) {
      code = line.substr(line.rfind(' ') + 1);
    } else if (line.find("** Subtotal **") != std::string::npos) {
      next_is_sub = true;
      continue;
    } else if (line.find("*** Total ***") != std::string::npos) {
      next_is_grand = true;
      continue;
    } else if (next_is_sub) {
      printed[code] = LastNumber(line);
    } else if (next_is_grand) {
      printed_grand = LastNumber(line);
    }
    next_is_sub = next_is_grand = false;
  }
  EXPECT_TRUE(headings_seen);
  ASSERT_EQ(printed.size(), by_code.size());
  for (const auto& [c, sum] : by_code) EXPECT_NEAR(printed[c], sum, 0.005) << c;
  EXPECT_NEAR(printed_grand, grand, 0.005);
}

TEST_F(ReportsTest, ReportCommandToAFileAddsTheExtension) {
  Select(2);
  headless::PushKey(13, 0x1C);   // Library by Title
  headless::PushKey('F', 0x21);  // File
  headless::PushText("listing");
  headless::PushKey(13, 0x1C);
  ReportCommand();
  EXPECT_EQ(ReportFileName(), "LISTING.TXT");
  EXPECT_NE(test::ReadFileBytes("LISTING.TXT").find("SOFTWARE LIBRARY"), std::string::npos);
}

TEST_F(ReportsTest, AFileNameThatNamesAFolderIsRefusedInTheField) {
  // REPDIR becomes REPDIR.TXT, which is a folder: the field refuses it like any bad
  // name, and the next name typed is taken.
  ASSERT_EQ(::mkdir("REPDIR.TXT", 0777), 0);
  Select(2);
  int refused = 0;
  headless::PushKey(13, 0x1C);   // Library by Title
  headless::PushKey('F', 0x21);  // File
  headless::PushText("repdir");
  headless::PushKey(13, 0x1C);
  headless::WhenWaiting([&] {
    if (!ScreenHas("Invalid filename...")) return false;
    ++refused;
    headless::PushKey(' ', 0x39);  // the notice goes; the cursor is back in the field
    headless::PushKey(0, 0x47);    // Home: the start of the field
    headless::PushKey(25, 0);      // Ctrl-Y: blank it
    headless::PushText("good");
    headless::PushKey(13, 0x1C);
    return true;
  });
  ReportCommand();
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(ReportFileName(), "GOOD.TXT");
  EXPECT_NE(test::ReadFileBytes("GOOD.TXT").find("SOFTWARE LIBRARY"), std::string::npos);
  EXPECT_TRUE(dos::DirectoryExists("REPDIR.TXT"));
}

TEST_F(ReportsTest, PrinterWithoutCondensedModePrintsNothing) {
  Select(2);
  headless::PushKey('L', 0x26);  // Library by Title
  headless::PushKey('P', 0x19);  // Printer
  headless::PushKey('N', 0x31);  // not in condensed mode
  ReportCommand();
  EXPECT_EQ(headless::PrinterOutput(0), "");
  EXPECT_EQ(SelectedArea(), 2);
}

TEST_F(ReportsTest, ScreenReportRunsInAWindowAndRestoresTheScreen) {
  Select(2);
  std::vector<pc::Cell> before(pc::VideoMemory(), pc::VideoMemory() + 25 * pc::kColumns);
  bool saw_report = false;
  headless::PushKey('A', 0x1E);  // Categories
  headless::PushKey('S', 0x1F);  // Screen
  headless::WhenWaiting([&] {
    if (ScreenHas("End of Report. Press any key to continue...")) {
      saw_report = ScreenHas("CATEGORY CODES");
      headless::PushKey(' ', 0x39);
      return true;
    }
    if (ScreenHas("Press any key for more")) headless::PushKey(' ', 0x39);
    return false;
  });
  ReportCommand();
  EXPECT_TRUE(saw_report);
  // Everything but row 25, where the reports menu left its last description.
  std::vector<pc::Cell> after(pc::VideoMemory(), pc::VideoMemory() + 25 * pc::kColumns);
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < pc::kColumns; ++c)
      EXPECT_TRUE(before[r * 80 + c] == after[r * 80 + c]) << "row " << r + 1 << " col " << c + 1;
  EXPECT_EQ(headless::TextAt(1, 25, 31), "Category Codes and Descriptions");
  EXPECT_EQ(SelectedArea(), 2);
}

// On a screen taller than 25 rows the report writes to the last row; the record
// screen behind it comes back whole, down to that row.
TEST_F(ReportsTest, AScreenReportOnATallScreenRestoresEveryRow) {
  Restart({.rows = 40});
  Start();
  Select(1);
  for (int r = 26; r <= 40; ++r) WriteAt(1, r, "behind the report, row " + std::to_string(r));
  std::vector<pc::Cell> before(pc::VideoMemory(), pc::VideoMemory() + 40 * pc::kColumns);
  bool reached_last_row = false;
  headless::PushKey('A', 0x1E);  // Categories
  headless::PushKey('S', 0x1F);  // Screen
  headless::WhenWaiting([&] {
    if (!ScreenHas("End of Report. Press any key to continue...")) return false;
    reached_last_row = headless::TextAt(1, 40, 13) == "End of Report";
    headless::PushKey(' ', 0x39);
    return true;
  });
  ReportCommand();
  EXPECT_TRUE(reached_last_row);
  std::vector<pc::Cell> after(pc::VideoMemory(), pc::VideoMemory() + 40 * pc::kColumns);
  for (int r = 0; r < 40; ++r) {
    if (r == 24) continue;  // the reports menu's last description
    EXPECT_TRUE(
        std::equal(before.begin() + r * 80, before.begin() + r * 80 + 80, after.begin() + r * 80))
        << "row " << r + 1 << ": " << headless::RowText(r + 1);
  }
}

TEST_F(ReportsTest, DiskIdReportLeavesTheTitlesInDiskIdOrder) {
  Select(2);
  headless::PushKey('D', 0x20);  // Disk ID
  headless::PushKey('F', 0x21);
  headless::PushText("disks");
  headless::PushKey(13, 0x1C);
  ReportCommand();
  EXPECT_EQ(CurrentOrder(), 4);
  EXPECT_TRUE(dos::FileExists("DISKS.TXT"));
}

TEST_F(ReportsTest, AnEmptyTableRefusesEveryReport) {
  Select(1);
  GoTop();
  while (!dEOF()) {
    DeleteRec();
    SKIP(1);
  }
  Pack();
  bool seen = false;
  headless::WhenWaiting([&] {
    if (!ScreenHas("Database is empty...")) return false;
    seen = true;
    headless::PushKey(' ', 0x39);
    return true;
  });
  ReportCommand();
  EXPECT_TRUE(seen);
}

// A right click that cancels a report is one action: its press cancels, and its
// release must not reach the main menu behind as Esc (which would end the program).
// Each case runs the main menu, starts a report, waits for the screen the case names,
// right-clicks there and then expects the main menu back, waiting for Q.
TEST_F(ReportsTest, ARightClickThatCancelsAReportLeavesTheMainMenuRunning) {
  struct Case {
    const char* name;
    const char* keys;    // after R for Reports: the report's and the destination's keys
    const char* prompt;  // the screen the right click is given on
    bool printer_off;
  };
  const Case cases[] = {
      {"screenful prompt", "LS", "Press any key for more or ESC to Quit...", false},
      {"pause line", "AFOUT\rx", "PAUSED: Press <Esc> to Cancel report", false},
      {"printer wait", "AP", "Wait for printer-ready or press <Esc> to cancel report", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Start();
    if (c.printer_off) headless::SetPrinterStatus(0, 0x08);  // I/O error: not selected
    headless::PushKey('R', 0x13);
    for (const char* k = c.keys; *k; ++k) headless::PushKey(static_cast<uint8_t>(*k), 0);
    bool prompted = false, menu_back = false;
    headless::WhenWaiting([&] {
      if (!ScreenHas(c.prompt)) return false;
      prompted = true;
      headless::PushClick(40, 12, 1);
      headless::PushAction([&] { menu_back = ScreenHas(" MAIN MENU "); });
      headless::PushKey('Q', 0x10);
      return true;
    });
    MainMenuLoop();
    EXPECT_TRUE(prompted);
    EXPECT_TRUE(menu_back) << "the main menu did not wait for the next key";
    EXPECT_EQ(headless::PendingInput(), 0u);
  }
}

}  // namespace
}  // namespace qv
