/*
 * Checks the error table and what raising an error does to the program, using a headless console.
 * Fatal turns the exception that ends the program into a plain code, and the tests then read rows,
 * colours, cursor and beeps back from the console. A NonFatalErrors object makes the same call
 * return instead, with code and text left to be queried.
 */
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "tests/support/table_test.h"

namespace qv {
namespace {

using test::TableTest;

// The gaps matter as much as the entries: 37 next to 36 and 1301 next to 1300 must fall back to
// the undefined text, while 1203, 1250 and 1299 share one message.
TEST(ErrorMessageTest, TableLooksUpEveryKindOfCode) {
  struct Case {
    int code;
    const char* message;
  } cases[] = {
      {1, "Invalid DOS function code"},
      {7, "Undefined error"},
      {36, "File sharing buffer overflow"},
      {37, "Undefined error"},
      {60, "Remote adapter incompatible"},
      {99, "Undefined error"},
      {101, "Disk write error (probable cause: Disk Full)."},
      {162, "File sharing violation"},
      {212, "Request beyond range"},
      {227, "Insufficient disk space "},
      {228, "Unbalanced Push/Pop operation "},
      {254, "Kaldo internal error"},
      {255, "Undefined error"},
      {1019, "Invalid memo operation: database not open or no memo field in database"},
      {1103, "Invalid Operation "},
      {1202, "Semaphore file error"},
      {1203, "Network Error"},
      {1250, "Network Error"},
      {1299, "Network Error"},
      {1300, "File format not supported"},
      {1301, "Undefined error"},
      {0, "Undefined error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorMessage(c.code), c.message) << c.code;
}

class ErrorScreenTest : public TableTest {
 protected:
  // Raises the error with errors fatal and returns the exit code the program ended with.
  int Fatal(int code, const std::string& text) {
    try {
      RaiseError(code, text);
    } catch (const ProgramEnded& e) {
      return e.code;
    }
    ADD_FAILURE() << "RaiseError returned although errors are fatal";
    return -1;
  }
  // Rows are compared over the full 80 columns, so stray characters after the text show up. s may
  // have at most 80 characters, since the unsigned subtraction wraps beyond that.
  static std::string Padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }
};

TEST_F(ErrorScreenTest, ShowsTheLayoutAndEndsWithTheCode) {
  struct Case {
    int code;
    std::string text;
    std::vector<std::string> text_rows;
    std::string heading;
  } cases[] = {
      {212,
       "Invalid record number = 9 (A.DBF)  [GetDbfRecord]",
       {"Invalid record number = 9 (A.DBF)  [GetDbfRecord]"},
       "Error # 212 (Request beyond range)"},
      {7, "first\n\rsecond", {"first", "second"}, "Error #   7 (Undefined error)"},
      {1250, "net", {"net"}, "Error # 1250 (Network Error)"},
  };
  for (const Case& c : cases) {
    // A fresh console per case, because rows, cursor and beep count are checked as absolute
    // values.
    headless::Install();
    con::ResetConsole();
    EXPECT_EQ(Fatal(c.code, c.text), c.code);
    // With two text rows these stand on rows 4 and 5, the rule on row 6, the last yellow row is 7
    // and the cursor ends on row 8.
    const int lines = static_cast<int>(c.text_rows.size());
    EXPECT_EQ(headless::RowText(1), Padded(""));
    EXPECT_EQ(headless::RowText(2), Padded("Program halted."));
    EXPECT_EQ(headless::RowText(3), Padded(c.heading));
    for (int i = 0; i < lines; ++i) EXPECT_EQ(headless::RowText(4 + i), Padded(c.text_rows[i]));
    EXPECT_EQ(headless::RowText(4 + lines), std::string(80, '-'));
    // The window is lines + 5 rows tall, yellow on black; nothing below it.
    EXPECT_EQ(headless::AttrAt(1, 1), 0x0E);
    EXPECT_EQ(headless::AttrAt(80, lines + 5), 0x0E);
    EXPECT_NE(headless::AttrAt(1, lines + 6), 0x0E);
    EXPECT_EQ(con::WhereY(), lines + 6);
    EXPECT_EQ(con::CurrentWindow().y2, 25);
    EXPECT_EQ(headless::BeepCount(), 1);
    EXPECT_EQ(ErrorText(), "");
  }
}

TEST_F(ErrorScreenTest, LongCodeStillGivesAnEightBitFailureStatus) {
  // 1280 is 5 * 256, so its low eight bits are 0 and would read as success; the status becomes 255
  // instead.
  EXPECT_EQ(Fatal(1280, "x"), 1280);
  EXPECT_EQ(ExitStatusFor(1280), 255);
  EXPECT_EQ(ExitStatusFor(212), 212);
}

TEST_F(ErrorScreenTest, NonFatalErrorReturnsAndShowsNothing) {
  {
    NonFatalErrors quiet;
    RaiseError(220, std::string(300, 'x'));
    EXPECT_EQ(ErrorCode(), 220);
    EXPECT_EQ(ErrorText(), std::string(255, 'x'));
  }
  EXPECT_TRUE(ErrorsFatal());
  EXPECT_EQ(headless::RowText(2), Padded(""));
  EXPECT_EQ(headless::BeepCount(), 0);
}

TEST_F(ErrorScreenTest, ErrorScreenWithNoErrorReturns) {
  ClearError();
  EXPECT_NO_THROW(ErrorScreen());
  EXPECT_EQ(headless::RowText(2), Padded(""));
}

}  // namespace
}  // namespace qv
