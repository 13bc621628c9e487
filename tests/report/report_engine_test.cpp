/*
 * Runs whole reports from a small table and compares the text line by line, then tests the option
 * parser and the number and wrap helpers alone. A test builds records with Rec, writes them with
 * MakeTitles, changes the default Form, saves it with WriteForm and runs it, mostly to OUT.TXT. A
 * report ends with the table at its end, so tests that run a second one on the same table call
 * GoTop first if they need its records. The later tests send reports to the screen and printer of
 * the headless backend, with handlers that answer the prompts.
 */
#include <gtest/gtest.h>

#include "platform/dos_names.h"
#include "platform/headless.h"
#include "report/printer.h"
#include "report/report_options.h"
#include "table/errors.h"
#include "table/navigation.h"
#include "tests/report/report_fixture.h"

namespace qv {
namespace {

using test::ReportTest;

// Record bytes for MakeTitles: TITLE(20) CODE(2) COST(8) QTY(3).
std::string Rec(const std::string& title, const std::string& code, const std::string& cost,
                const std::string& qty) {
  // Cuts as well as pads, so a value that is too long can't shift the fields after it. right puts
  // the blanks in front, as numeric fields need: "5.00" becomes four blanks and 5.00.
  auto pad = [](std::string s, size_t n, bool right) {
    if (s.size() < n)
      s = right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
    return s.substr(0, n);
  };
  return pad(title, 20, false) + pad(code, 2, false) + pad(cost, 8, true) + pad(qty, 3, true);
}

TEST_F(ReportTest, PlainListingWithHeadingsAndGrandTotal) {
  MakeTitles({Rec("Alpha Writer", "WP", "100.50", "1"), Rec("Beta Sheet", "SS", "20.25", "2")},
             /*deleted_first=*/true);
  ReportDefinition d = Form();
  d.columns = {Col("TITLE", "Title", 20), Col("COST", "Cost", 8, 2, true)};
  WriteForm("LIST.RPT", d);
  std::string out = RunToFile("LIST");
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  std::vector<std::string> l = Lines(out);
  ASSERT_GE(l.size(), 12u) << out;
  EXPECT_EQ(l[0], "Page No. 1");
  EXPECT_EQ(l[1], "12/20/26 10:00:00");
  EXPECT_EQ(l[2], "");
  EXPECT_EQ(l[3], std::string(25, ' ') + "TITLE LIST");  // (60 - 10) / 2 blanks
  EXPECT_EQ(l[4], "");
  EXPECT_EQ(l[5], "  Title                Cost");
  EXPECT_EQ(l[6], "  -------------------- --------");
  EXPECT_EQ(l[7], "");
  // A deleted record is still printed and still counted: 100.50 + 20.25 gives the 120.75 below.
  EXPECT_EQ(l[8], "* Alpha Writer           100.50");  // deleted mark
  EXPECT_EQ(l[9], "  Beta Sheet              20.25");
  EXPECT_EQ(l[10], "");
  EXPECT_EQ(l[11], "*** Total ***");
  // The total stands under its column: two leading blanks, 20 for the title and a gap of 1 make
  // 23, and 120.75 right-aligned in 8 adds two more.
  EXPECT_EQ(l[12], std::string(25, ' ') + "120.75");
  EXPECT_TRUE(dEOF());
  EXPECT_FALSE(ReportWasCancelled());
}

TEST_F(ReportTest, GroupsSubtotalsAndEmptyLeadingGroup) {
  // The rows are already in CODE order, so each code forms one group.
  MakeTitles({Rec("No Code", "", "5.00", "1"), Rec("Ledger", "AC", "10.00", "1"),
              Rec("Payroll", "AC", "15.00", "1"), Rec("Modem Talk", "CM", "7.00", "1")});
  ReportDefinition d = Form();
  d.plain = true;
  d.title = "";
  d.group_field = "CODE";
  d.group_heading = "Category  ";
  d.columns = {Col("TITLE", "Title", 12), Col("COST", "Cost", 8, 2, true)};
  WriteForm("GRP.RPT", d);
  std::vector<std::string> l = Lines(RunToFile("GRP"));
  // The blanks at the end of the group heading are dropped and a single one precedes the value.
  // The record without a code has no subtotal but still enters the grand total: 5 + 25 + 7 = 37.
  std::vector<std::string> want = {
      "  Title        Cost",
      "  ------------ --------",
      "",
      "  No Code          5.00",  // empty group value: no heading, no subtotal
      "",
      "** Category AC",
      "  Ledger          10.00",
      "  Payroll         15.00",
      "** Subtotal **",
      "                  25.00",
      "",
      "** Category CM",
      "  Modem Talk       7.00",
      "** Subtotal **",
      "                   7.00",
      "",
      "*** Total ***",
      "                  37.00",
  };
  EXPECT_EQ(l, want);
}

TEST_F(ReportTest, SummaryOnlyAndEmptyTable) {
  MakeTitles({Rec("Ledger", "AC", "10.00", "1"), Rec("Payroll", "AC", "15.00", "2")});
  ReportDefinition d = Form();
  d.plain = true;
  d.title = "";
  d.summary_only = true;
  d.group_field = "CODE";
  d.group_heading = "Code";
  d.columns = {Col("QTY", "Qty", 5, 0, true)};
  WriteForm("SUM.RPT", d);
  std::vector<std::string> l = Lines(RunToFile("SUM"));
  // No detail lines appear, only the quantities added up: 1 + 2 = 3, right-aligned in a width of 5
  // after the two leading blanks. A blank line follows the underline and another precedes the
  // group, hence two in a row.
  std::vector<std::string> want = {"  Qty",         "  -----",        "",        "",
                                   "** Code AC",    "** Subtotal **", "      3", "",
                                   "*** Total ***", "      3"};
  EXPECT_EQ(l, want);

  // An empty table prints the heading and a zero grand total.
  MakeTitles({});
  l = Lines(RunToFile("SUM"));
  want = {"  Qty", "  -----", "", "", "*** Total ***", "      0"};
  EXPECT_EQ(l, want);
}

TEST_F(ReportTest, LongTextsWrapAtBlanksAndUnknownFieldsPrintQuestionMarks) {
  MakeTitles({Rec("The quick brown fox", "AC", "1.00", "1")});
  ReportDefinition d = Form();
  d.plain = true;
  d.title = "";
  d.columns = {Col("TITLE", "", 8), Col("NOSUCH", "", 3), Col("", "", 2)};
  d.underline = ' ';
  WriteForm("W.RPT", d);
  std::vector<std::string> l = Lines(RunToFile("W"));
  // With a width of 8, "The quick" (9) and "brown fox" (9) don't fit, so each word gets its own
  // line. The unknown field fills its width of 3 with question marks on the first line only. The
  // column without a field name prints blanks, which are trimmed from the line end. Empty headings
  // and a blank underline leave no heading lines at all.
  std::vector<std::string> want = {"  The      ???", "  quick", "  brown", "  fox"};
  EXPECT_EQ(l, want);
}

TEST_F(ReportTest, OlderFormHasNoUnderlineAndTitleLinesAreCentred) {
  MakeTitles({Rec("A", "AC", "1.00", "1")});
  ReportDefinition d = Form();
  d.signature = kReportSignature250;
  d.plain = true;
  d.title = "ONE;TWO";
  d.page_width = 10;
  d.columns = {Col("TITLE", "Name", 4)};
  WriteForm("OLD.RPT", d);
  std::vector<std::string> l = Lines(RunToFile("OLD"));
  // The semicolon splits the title, and each part is centred by itself: (10 - 3) / 2 = 3 blanks.
  // The older signature leaves out the underline, so a blank line follows the heading directly.
  std::vector<std::string> want = {"   ONE", "   TWO", "", "  Name", "", "  A"};
  EXPECT_EQ(l, want);
}

TEST_F(ReportTest, PagesBreakAtThePageLengthAndNumberingContinues) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 12; ++i) rows.push_back(Rec("T" + std::to_string(i), "AC", "1.00", "1"));
  MakeTitles(rows);
  ReportDefinition d = Form();
  d.title = "";
  d.page_length = 10;
  d.bottom_margin = 2;  // 8 lines a page
  d.columns = {Col("TITLE", "", 4)};
  d.underline = ' ';
  WriteForm("P.RPT", d);
  std::string out = RunToFile("P", "PAGE=5");
  // Pages are separated by form feeds; no page holds more than 8 lines.
  std::vector<std::string> pages;
  std::string cur;
  // What follows the last form feed counts as a page too, so the last piece is added after the
  // loop.
  for (char c : out) {
    if (c == '\f') {
      pages.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  pages.push_back(cur);
  ASSERT_GE(pages.size(), 3u) << out;
  for (const std::string& p : pages) EXPECT_LE(Lines(p).size(), 8u) << p;
  EXPECT_EQ(Lines(pages[0])[0], "Page No. 5");
  EXPECT_EQ(Lines(pages[1])[0], "Page No. 6");
  // Every record is printed exactly once.
  for (int i = 1; i <= 12; ++i)
    EXPECT_NE(out.find("  T" + std::to_string(i) + "\n"), std::string::npos) << i;

  // CONNECT continues from the last page; PAGE= is then ignored.
  int last = ReportPageNumber();
  GoTop();
  // PAGE=1 is given on purpose: the number must still be last + 1, which shows that CONNECT wins.
  out = RunToFile("P", "CONNECT PAGE=1");
  EXPECT_NE(out.find("Page No. " + std::to_string(last + 1)), std::string::npos) << out;
}

TEST_F(ReportTest, FormAndOptionErrorsEndBeforeAnything) {
  MakeTitles({Rec("A", "AC", "1.00", "1")});
  // Without this the first error would end the program, and the code and text could not be read
  // afterwards.
  FatalErrorsOff();
  struct Case {
    std::string options;
    int code;
    std::string text;
  } cases[] = {
      {"", 220, "RPT file not specified. (ReportForm)"},
      {"MISSING TO FILE X.TXT", 2, "Report form not found (MISSING.RPT). [ReportForm]"},
      {"BAD TO FILE X.TXT", 220, "BAD.RPT not a KALDO report file."},
      {"GOOD TO FILE A*B.TXT", 220, "A*B.TXT not a valid DOS filename (ReportForm)"},
  };
  test::WriteFileBytes("BAD.RPT", std::string(2000, 'x'));
  WriteForm("GOOD.RPT", Form());
  for (const Case& c : cases) {
    ReportForm(c.options);
    EXPECT_EQ(ErrorCode(), c.code) << c.options;
    EXPECT_EQ(ErrorText(), c.text) << c.options;
  }
  // The form is checked before the output is created, so a failed start leaves no empty file
  // behind.
  EXPECT_FALSE(dos::FileExists("X.TXT"));
}

TEST(ReportOptionsTest, NormalisingAndKeywords) {
  ReportOptions o;
  std::string err;
  // Keywords work in lower case, with blanks around the equals sign and in any order, while quoted
  // text keeps its case. Naming a file turns the screen off, and the printer is kept counting from
  // 0, so lpt2 gives 1.
  ASSERT_EQ(ParseReportOptions(
                "prglib   message = \"Printing Now\"  to  file out  heading=\"A;b\" page=3 "
                "copies=2 printer=lpt2 blink append",
                o, err),
            0);
  EXPECT_EQ(o.form, "PRGLIB.RPT");
  EXPECT_EQ(o.message, "Printing Now");
  EXPECT_EQ(o.heading, "A;b");
  EXPECT_TRUE(o.to_file);
  EXPECT_FALSE(o.to_screen);
  EXPECT_EQ(o.file, "OUT.TXT");
  EXPECT_EQ(o.page, 3);
  EXPECT_EQ(o.copies, 2);
  EXPECT_EQ(o.printer, 1);
  EXPECT_TRUE(o.blink);
  EXPECT_TRUE(o.append);
  // o still holds the first result, so the parser has to reset it: the printer goes from 1 to 0,
  // the message to empty because its quote is never closed, and the screen back on.
  ASSERT_EQ(ParseReportOptions("X PRINTER=COM1 MESSAGE=\"open", o, err), 0);
  EXPECT_EQ(o.printer, 0);
  EXPECT_EQ(o.message, "");
  EXPECT_TRUE(o.to_screen);  // the default destination
}

TEST(ReportFormatTest, NumbersAndWrapPieces) {
  // The width includes the commas: 1,234,567.50 fills all 12 places, while -1,234.5 takes 8 of 10
  // and gets two blanks in front.
  EXPECT_EQ(FormatReportNumber(1234567.5, 12, 2, true), "1,234,567.50");
  EXPECT_EQ(FormatReportNumber(-1234.5, 10, 1, true), "  -1,234.5");
  EXPECT_EQ(FormatReportNumber(0, 6, 2, false), "  0.00");
  // next receives the start of the following piece, or 0 when the text is used up; a later piece
  // can't start at 0, so the value is free to mean the end. Short pieces are padded to the width.
  // In "abcd efgh" the blank after the fourth letter is skipped, so next is 5 and not 4.
  size_t next = 0;
  EXPECT_EQ(WrapPiece("abc defgh", 0, 4, next), "abc ");
  EXPECT_EQ(next, 4u);
  EXPECT_EQ(WrapPiece("abcd efgh", 0, 4, next), "abcd");  // the blank after the width
  EXPECT_EQ(next, 5u);
  EXPECT_EQ(WrapPiece("abcdefgh", 0, 3, next), "abc");  // no blank: cut hard
  EXPECT_EQ(next, 3u);
  EXPECT_EQ(WrapPiece("ab", 0, 4, next), "ab  ");
  EXPECT_EQ(next, 0u);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

std::string Screen() {
  std::string s;
  for (int r = 1; r <= 25; ++r) s += headless::RowText(r) + "\n";
  return s;
}

TEST_F(ReportTest, ToScreenPausesEveryScreenfulWhileTheFileGetsTheSameReport) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 40; ++i) rows.push_back(Rec("T" + std::to_string(i), "AC", "1.00", "1"));
  MakeTitles(rows);
  ReportDefinition d = Form();
  d.plain = true;
  d.title = "";
  d.columns = {Col("TITLE", "", 4)};
  d.underline = ' ';
  WriteForm("S.RPT", d);
  std::vector<std::string> prompts;
  // Answers every pause in one report: returning false keeps the handler waiting for the next
  // prompt, and only the end prompt retires it. Without the pushed keys the report would go on
  // waiting.
  headless::WhenWaiting([&] {
    std::string s = Screen();
    if (s.find("Press any key for more or ESC to Quit...") != std::string::npos) {
      prompts.push_back("more");
      headless::PushKey(' ', 0x39);
      return false;  // keep answering every screenful
    }
    if (s.find("End of Report. Press any key to continue...") != std::string::npos) {
      prompts.push_back("end");
      headless::PushKey(' ', 0x39);
      return true;
    }
    return false;
  });
  ReportForm("S TO SCREEN TO FILE BOTH");
  EXPECT_FALSE(ReportWasCancelled());
  // Must be fatal, since back() on an empty vector is undefined.
  ASSERT_FALSE(prompts.empty());
  EXPECT_EQ(prompts.back(), "end");
  EXPECT_GE(prompts.size(), 2u);  // 40 lines do not fit one screen
  std::string file = test::ReadFileBytes("BOTH.TXT");
  for (int i = 1; i <= 40; ++i)
    EXPECT_NE(file.find("  T" + std::to_string(i) + "\n"), std::string::npos) << i;
}

TEST_F(ReportTest, EscAtTheScreenPromptCancels) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 40; ++i) rows.push_back(Rec("T" + std::to_string(i), "AC", "1.00", "1"));
  MakeTitles(rows);
  ReportDefinition d = Form();
  d.columns = {Col("TITLE", "", 4)};
  WriteForm("S.RPT", d);
  headless::WhenWaiting([] {
    if (Screen().find("Press any key for more") == std::string::npos) return false;
    headless::PushKey(27, 1);
    return true;
  });
  // With no destination given the report goes to the screen, so the prompt that the handler looks
  // for appears.
  ReportForm("S");
  EXPECT_TRUE(ReportWasCancelled());
}

TEST_F(ReportTest, AppendAddsToTheFileOtherwiseItIsReplaced) {
  MakeTitles({Rec("Alpha", "AC", "1.00", "1")});
  ReportDefinition d = Form();
  d.plain = true;
  d.title = "";
  d.columns = {Col("TITLE", "", 6)};
  d.underline = ' ';
  WriteForm("A.RPT", d);
  // Old content shows the difference: APPEND keeps it in front of the report, and the second run
  // without APPEND leaves only its own line.
  test::WriteFileBytes("OUT.TXT", "kept\n");
  ReportForm("A TO FILE OUT APPEND");
  EXPECT_EQ(test::ReadFileBytes("OUT.TXT"), "kept\n  Alpha\n");
  // Without the rewind the second report would start at the end of the table and print no record.
  GoTop();
  ReportForm("A TO FILE OUT");
  EXPECT_EQ(test::ReadFileBytes("OUT.TXT"), "  Alpha\n");
}

TEST_F(ReportTest, PrinterCodesGoToThePrinterButAreNotCountedOrShown) {
  MakeTitles({Rec("Alpha", "AC", "1.00", "1")});
  ReportDefinition d = Form();
  d.plain = true;
  d.title = "";
  d.eject_after = true;
  d.columns = {Col("TITLE", "", 6)};
  d.underline = ' ';
  WriteForm("C.RPT", d);
  ReportForm("C TO PRINT PRECODE=\"<27>E\" POSTCODE=\"<18>\"");
  // Numbers in angle brackets become single bytes: <27>E is sent as escape and E before the
  // report, <18> as 0x12 after it, and the page eject comes last. Alpha still has just its two
  // leading blanks, so the codes take no columns. The literal is split after \x1b because E is a
  // hex digit and would be read as part of the escape.
  EXPECT_EQ(headless::PrinterOutput(0),
            "\x1b"
            "E  Alpha\r\n\x12\f");
}

}  // namespace
}  // namespace qv
