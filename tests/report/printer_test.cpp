/*
 * Checks what a report does when its printer isn't ready or its file can't be written. The fixture
 * makes a two-record table and the form LIST; a test then sets the fault, registers a handler with
 * WhenScreenShows and calls ReportForm. The handler runs inside ReportForm while it waits, saves
 * the screen and either mends the fault or pushes a key, so it must be registered before the call.
 * Afterwards the tests look at the cancel flag, the bytes that got out and whether the screen came
 * back.
 */
#include "report/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "table/errors.h"
#include "table/navigation.h"
#include "tests/report/report_fixture.h"

namespace qv {
namespace {

using test::ReportTest;

std::string ScreenText() {
  std::string s;
  for (int r = 1; r <= 25; ++r) s += headless::RowText(r) + "\n";
  return s;
}

// Copies the cells and not just the row text, so a restored screen must match in everything a cell
// holds.
std::vector<pc::Cell> Snapshot() {
  return std::vector<pc::Cell>(pc::VideoMemory(), pc::VideoMemory() + 25 * pc::kColumns);
}

// Runs fn once a waiting screen shows text.
void WhenScreenShows(const std::string& text, std::function<void()> fn) {
  // Returning false keeps the handler for the next wait, true ends it. text and fn are captured by
  // value because the handler outlives this call; what fn itself refers to must live until the
  // report returns.
  headless::WhenWaiting([text, fn] {
    if (ScreenText().find(text) == std::string::npos) return false;
    fn();
    return true;
  });
}

// The report text without its date and time line, which the waits move on.
std::string WithoutClock(const std::string& s) {
  // Cuts from the date up to the newline, which stays. With CRLF text the carriage return goes
  // too, so both sides of a comparison must have the same line ends. A newline has to follow the
  // date, or substr throws.
  size_t a = s.find("12/20/26");
  if (a == std::string::npos) return s;
  size_t b = s.find('\n', a);
  return s.substr(0, a) + s.substr(b);
}

class PrinterTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // Raw record bytes in field order, padded by hand to widths 20, 2, 8 and 3.
    MakeTitles({"Alpha Writer        WP  100.50  1", "Beta Sheet          SS   20.25  2"});
    ReportDefinition d = Form();
    d.columns = {Col("TITLE", "Title", 20), Col("COST", "Cost", 8, 2, true)};
    WriteForm("LIST.RPT", d);
  }
  // What the report prints, as a file (LF line ends).
  std::string Expected() {
    // A report leaves the table at its end, so the pointer is rewound on both sides for the next
    // report to cover the same records.
    GoTop();
    std::string text = RunToFile("LIST");
    GoTop();
    return text;
  }
};

TEST(PrinterStatusTest, StatusBitsCondenseToFourValues) {
  test::TempDir dir;
  headless::Install();
  // Bit 0x08 outweighs 0x10: 0x18 gives 0 just as 0x08 does, and 0x08 with 0x20 gives 32. Without
  // 0x08, only 0x10 alone counts as ready (16); 0x30 and 0x00 both give 64.
  struct Case {
    uint8_t bits;
    int status;
    const char* text;
  } cases[] = {
      {0x10, 16, ""},
      {0x18, 0, "Printer NOT Selected"},
      {0x08, 0, "Printer NOT Selected"},
      {0x28, 32, "No paper in printer"},
      {0x30, 64, "Printer not selected or out of paper"},
      {0x00, 64, "Printer not selected or out of paper"},
  };
  for (const Case& c : cases) {
    headless::SetPrinterStatus(0, c.bits);
    EXPECT_EQ(PrinterStatus(0), c.status) << int(c.bits);
    EXPECT_EQ(PrinterStatusText(PrinterStatus(0)), c.text) << int(c.bits);
  }
  EXPECT_EQ(PrinterStatusText(48), "No paper in printer");
}

TEST_F(PrinterTest, PrinterSwitchedOnLateLosesNoCharacter) {
  std::string want = Expected();
  std::string crlf;
  // The file has LF line ends and the printer gets CRLF, so the expected text is converted before
  // comparing.
  for (char c : want) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  headless::SetPrinterStatus(0, 0x08);  // switched off
  std::string seen;
  WhenScreenShows("Wait for printer", [&] {
    seen = ScreenText();
    // No key is pushed: the wait must notice the changed status by itself and carry on.
    headless::SetPrinterStatus(0, 0x10);
  });
  ReportForm("LIST TO PRINT");
  EXPECT_NE(seen.find("Printer NOT Selected"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Wait for printer-ready or press <Esc> to cancel report"), std::string::npos);
  EXPECT_FALSE(ReportWasCancelled());
  EXPECT_EQ(WithoutClock(headless::PrinterOutput(0)), WithoutClock(crlf));
}

TEST_F(PrinterTest, EscInTheWaitWindowCancelsAndRestoresTheScreen) {
  headless::SetPrinterStatus(0, 0x28);  // out of paper
  auto before = Snapshot();
  std::string seen;
  WhenScreenShows("Wait for printer", [&] {
    seen = ScreenText();
    headless::PushKey(27, 1);
  });
  ReportForm("LIST TO PRINT");
  EXPECT_NE(seen.find("No paper in printer"), std::string::npos) << seen;
  EXPECT_TRUE(ReportWasCancelled());
  EXPECT_EQ(headless::PrinterOutput(0), "");
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_EQ(ReportPrinter(), 0);
}

// A file system whose writes to one file stop after a number of bytes: a full disk.
class FullDisk : public test::PassThroughFiles {
 public:
  explicit FullDisk(uint32_t room) : room_(room) {}
  int Create(const std::string& n, dos::Handle& h) override {
    int e = P().Create(n, h);
    if (e == 0 && n == "OUT.TXT") target_ = h;
    return e;
  }
  // Once the room is used up the write is cut short, with the smaller count in w and no error code
  // of its own. With 40 bytes of room, writes of 30 and 25 store 30 and 10, and later ones
  // nothing. Other handles pass through untouched.
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override {
    if (h != target_) return P().Write(h, b, n, w);
    uint32_t take = std::min(n, room_);
    room_ -= take;
    return P().Write(h, b, take, w);
  }

 private:
  uint32_t room_;
  dos::Handle target_ = dos::kNoHandle;
};

TEST_F(PrinterTest, FullDiskShowsTheReasonAndCancels) {
  FullDisk disk(40);
  // Declared after disk, so it is destroyed first and never outlives the object it points to.
  test::FileSystemScope scope(&disk);
  auto before = Snapshot();
  std::string seen;
  WhenScreenShows("Error Writing", [&] {
    seen = ScreenText();
    headless::PushKey(' ', 0x39);
  });
  ReportForm("LIST TO FILE OUT.TXT");
  EXPECT_NE(seen.find("Error Writing Report to File. Press any key to cancel report."),
            std::string::npos)
      << seen;
  EXPECT_NE(seen.find("Disk is full"), std::string::npos);
  EXPECT_TRUE(ReportWasCancelled());
  // The part that fitted stays on disk; cancelling doesn't delete the file.
  EXPECT_EQ(test::ReadFileBytes("OUT.TXT").size(), 40u);
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(PrinterTest, AFolderInThePlaceOfTheFileCancelsWithoutEndingTheProgram) {
  // Errors stay fatal: the folder is not an option error but a file that cannot be
  // created, shown in the file error window without a reason.
  ASSERT_EQ(::mkdir("OUT.TXT", 0777), 0);
  // OUT gets the extension .TXT, so both spellings meet the same folder.
  for (const char* options : {"LIST TO FILE OUT.TXT", "LIST TO FILE OUT"}) {
    SCOPED_TRACE(options);
    auto before = Snapshot();
    std::string seen;
    WhenScreenShows("Error Writing", [&] {
      seen = ScreenText();
      headless::PushKey(' ', 0x39);
    });
    ReportForm(options);
    EXPECT_NE(seen.find("Error Writing Report to File. Press any key to cancel report."),
              std::string::npos)
        << seen;
    EXPECT_EQ(seen.find("write protected"), std::string::npos) << seen;
    EXPECT_TRUE(ReportWasCancelled());
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_TRUE(dos::DirectoryExists("OUT.TXT"));
  }
}

// A code without a text, such as 3, gives an empty string.
TEST(FileErrorTest, ReasonsByCode) {
  EXPECT_EQ(FileErrorReason(101), "Disk is full");
  EXPECT_EQ(FileErrorReason(150), "Disk is write protected");
  EXPECT_EQ(FileErrorReason(152),
            "Drive door not closed, no disk in drive, or disk not inserted properly");
  EXPECT_EQ(FileErrorReason(162), "Hardware failure");
  EXPECT_EQ(FileErrorReason(3), "");
}

}  // namespace
}  // namespace qv
