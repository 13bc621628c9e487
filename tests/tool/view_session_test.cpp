// The viewer for any table on a made-up source: the stored text of every field (long
// numbers, blanks, nulls, damage), the whole width of the screen, Goto and the status
// line past 999,999 records, Search inside memo texts, the status line's notices, the
// value pane.
#include "tools/tool/view_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/tool/cell_text.h"

namespace qv::tool {
namespace {

constexpr uint8_t kEnter = 13, kEsc = 27, kScanDown = 0x50, kScanRight = 0x4D, kScanEnd = 0x4F,
                  kScanF5 = 0x3F, kScanF8 = 0x42, kScanF9 = 0x43, kScanCtrlEnd = 0x75,
                  kScanPgDn = 0x51;

// Records made up from their number: NAME, a 15-digit AMOUNT, a NOTE memo. Record 7 has
// a blank amount, record 8 a null one, record 9 letters in it, record 10 a broken memo
// link, record 11 is deleted; record `needle` holds "Needle" in its memo text only.
class MadeUp : public ViewSource {
 public:
  explicit MadeUp(uint64_t count, uint64_t in_file = 0, uint64_t needle = 0)
      : count_(count), in_file_(in_file ? in_file : count), needle_(needle) {
    fields_ = {{"NAME", 'C', 12, 0, false, false},
               {"AMOUNT", 'N', 15, 0, false, false},
               {"NOTE", 'M', 10, 0, true, false}};
  }
  const std::vector<ViewField>& Fields() const override { return fields_; }
  uint64_t RecordCount() const override { return count_; }
  uint64_t RecordsInFile() const override { return in_file_; }
  std::string Title() const override { return "MADE.DBF: dBASE III table"; }
  void Read(uint64_t n, ViewRecord& out, size_t preview) override {
    ++reads;
    out = ViewRecord{};
    if (n > in_file_) {
      out.missing = true;
      return;
    }
    out.deleted = n == 11;
    out.values.resize(3);
    out.values[0].text = "name " + std::to_string(n);
    out.values[1].text = "123456789012345";
    if (n == 7) out.values[1].text = "";
    if (n == 8) out.values[1].null = true;
    if (n == 9) out.values[1].text = "12a4", out.values[1].damage = "not a number";
    out.values[2].text = Memo(n).substr(0, preview);
    if (n == 10) out.values[2].broken_link = true, out.values[2].text = "";
  }
  std::string FullText(uint64_t n, size_t f, size_t, std::string& damage) override {
    if (f == 2) {
      if (n == 10) damage = "memo link 99 is past the end of the memo file";
      return n == 10 ? std::string() : Memo(n);
    }
    ViewRecord r;
    Read(n, r, 0);
    return r.values[f].text;
  }
  std::string Memo(uint64_t n) const {
    return "first line of " + std::to_string(n) + "\r\nsecond line" +
           (n == needle_ ? " with a Needle in it" : "");
  }
  uint64_t reads = 0;

 private:
  std::vector<ViewField> fields_;
  uint64_t count_, in_file_, needle_;
};

std::string Text(const ViewRow& row) {
  std::string out;
  for (const ViewSpan& s : row) out += s.text;
  return out;
}
// Whether some span of the row holds the text in the style.
bool Styled(const ViewRow& row, const std::string& text, ViewStyle style) {
  for (const ViewSpan& s : row)
    if (s.style == style && s.text.find(text) != std::string::npos) return true;
  return false;
}
void Type(ViewSession& s, const std::string& text) {
  for (char c : text) s.Key(static_cast<uint8_t>(c), 0);
}

TEST(ViewSession, EveryRowFillsTheWidthAndShowsTheStoredText) {
  MadeUp source(20);
  ViewSession s(source);
  for (int cols : {40, 80, 132, 200}) {
    const auto rows = s.Render(cols, 30);
    ASSERT_EQ(rows.size(), 30u);
    for (const ViewRow& r : rows) EXPECT_EQ(CellWidth(Text(r)), static_cast<size_t>(cols)) << cols;
  }
  const auto rows = s.Render(132, 30);
  EXPECT_NE(Text(rows[0]).find("MADE.DBF: dBASE III table"), std::string::npos);
  EXPECT_NE(Text(rows[1]).find("NAME"), std::string::npos);
  EXPECT_NE(Text(rows[1]).find("AMOUNT"), std::string::npos);
  EXPECT_NE(Text(rows[1]).find("NOTE"), std::string::npos);  // all fit on 132 columns
  // Record 1: the 15-digit number whole, the memo's start with its line end marked.
  EXPECT_NE(Text(rows[2]).find("123456789012345"), std::string::npos);
  EXPECT_NE(Text(rows[2]).find("first line of 1\u21B5second"), std::string::npos);
  // Record 7's blank amount stays blank; record 8's null is marked; 9 is damage.
  EXPECT_EQ(Text(rows[8]).find("123456789012345"), std::string::npos);
  EXPECT_EQ(Text(rows[8]).find("0 "), std::string::npos);
  EXPECT_TRUE(Styled(rows[9], "<null>", ViewStyle::kNull));
  EXPECT_TRUE(Styled(rows[10], "12a4", ViewStyle::kDamaged));
  EXPECT_TRUE(Styled(rows[11], "", ViewStyle::kDamaged));    // the broken memo link
  EXPECT_NE(Text(rows[12]).find("11*"), std::string::npos);  // deleted
  // The grid reads only the rows it shows.
  EXPECT_LE(source.reads, 4u * 27u + 27u);
}

TEST(ViewSession, NarrowScreenScrollsToTheCurrentField) {
  MadeUp source(5);
  ViewSession s(source);
  auto rows = s.Render(40, 10);
  EXPECT_EQ(Text(rows[1]).find("NOTE"), std::string::npos);
  s.Key(0, kScanEnd);
  rows = s.Render(40, 10);
  EXPECT_NE(Text(rows[1]).find("NOTE"), std::string::npos);
  EXPECT_EQ(s.CurrentField(), 2u);
  EXPECT_NE(Text(rows[9]).find("NOTE M 10"), std::string::npos);
}

TEST(ViewSession, GotoAndTheStatusLinePastAMillionRecords) {
  MadeUp source(2'500'000);
  ViewSession s(source);
  s.Render(100, 24);
  s.Key(0, kScanF5);
  Type(s, "1234567");
  auto rows = s.Render(100, 24);
  EXPECT_NE(Text(rows[23]).find("Go to record: 1234567"), std::string::npos);
  s.Key(kEnter, 0);
  EXPECT_EQ(s.CurrentRecord(), 1'234'567u);
  rows = s.Render(100, 24);
  EXPECT_NE(Text(rows[2]).find("1234567  name 1234567"), std::string::npos);
  EXPECT_NE(Text(rows[23]).find("Record 1,234,567 of 2,500,000"), std::string::npos);
  s.Key(0, kScanCtrlEnd);
  rows = s.Render(100, 24);
  EXPECT_EQ(s.CurrentRecord(), 2'500'000u);
  EXPECT_NE(Text(rows[22]).find("2500000  name 2500000"), std::string::npos);
  // A number past the end is refused with the count.
  s.Key(0, kScanF5);
  Type(s, "99999999999");
  s.Key(kEnter, 0);
  EXPECT_EQ(s.CurrentRecord(), 2'500'000u);
  rows = s.Render(100, 24);
  EXPECT_NE(Text(rows[23]).find("the table has 2,500,000 records"), std::string::npos);
  // Letters are not taken by the Goto prompt; Esc leaves it.
  s.Key(0, kScanF5);
  Type(s, "x1");
  rows = s.Render(100, 24);
  EXPECT_NE(Text(rows[23]).find("Go to record: 1 "), std::string::npos);
  s.Key(kEsc, 0);
  EXPECT_EQ(s.CurrentRecord(), 2'500'000u);
}

TEST(ViewSession, SearchLooksInsideMemoTextsAndContinues) {
  MadeUp source(5000, 0, 4321);
  ViewSession s(source);
  s.Render(100, 24);
  s.Key(0, kScanF8);
  Type(s, "nEEDLE");  // case does not count
  s.Key(kEnter, 0);
  EXPECT_EQ(s.CurrentRecord(), 4321u);
  EXPECT_EQ(s.CurrentField(), 2u);
  auto rows = s.Render(100, 24);
  EXPECT_NE(Text(rows[23]).find("Found in NOTE"), std::string::npos);
  s.Key(0, kScanF9);  // nothing after it
  EXPECT_EQ(s.CurrentRecord(), 4321u);
  rows = s.Render(100, 24);
  EXPECT_NE(Text(rows[23]).find("\"nEEDLE\" not found after record 4,321"), std::string::npos);
  // A value of another field: found from the first record on, and Continue goes on.
  s.Key(0, kScanF8);
  Type(s, "name 12");
  s.Key(kEnter, 0);
  EXPECT_EQ(s.CurrentRecord(), 12u);
  EXPECT_EQ(s.CurrentField(), 0u);
  s.Key(0, kScanF9);
  EXPECT_EQ(s.CurrentRecord(), 120u);
  // A poll that says stop ends a search where it is.
  s.search_poll = [](uint64_t) { return true; };
  s.Key(0, kScanF8);
  Type(s, "zzz");  // typing replaces the offered text
  s.Key(kEnter, 0);
  rows = s.Render(100, 24);
  EXPECT_NE(Text(rows[23]).find("Search stopped at record"), std::string::npos);
}

TEST(ViewSession, StatusLineSaysWhatIsWrongWithWhatItShows) {
  MadeUp source(30, 25);
  ViewSession s(source);
  auto rows = s.Render(120, 10);  // records 1-7: nothing wrong on screen
  EXPECT_TRUE(
      Styled(rows[9], "table cut short: the file holds 25 of 30 records", ViewStyle::kAlert));
  for (int i = 0; i < 8; ++i) s.Key(0, kScanDown);  // record 9 on screen, current
  rows = s.Render(120, 10);
  EXPECT_EQ(s.CurrentRecord(), 9u);
  EXPECT_TRUE(Styled(rows[9], "AMOUNT: not a number", ViewStyle::kAlert));
  s.Key(0, kScanDown);  // record 10 current: its broken link comes first
  rows = s.Render(120, 10);
  EXPECT_TRUE(Styled(rows[9], "NOTE: broken memo link", ViewStyle::kAlert));
  s.Key(0, kScanCtrlEnd);  // the rows past what the file holds
  rows = s.Render(120, 10);
  EXPECT_TRUE(Styled(rows[8], "not in the file", ViewStyle::kDamaged));
  EXPECT_TRUE(Styled(rows[9], "table cut short: the file holds 25 of 30", ViewStyle::kAlert));
}

TEST(ViewSession, ValuePaneShowsAWholeMemoAndItsDamage) {
  MadeUp source(12);
  ViewSession s(source);
  s.Render(60, 12);
  s.Key(0, kScanRight);
  s.Key(0, kScanRight);
  s.Key(kEnter, 0);
  auto rows = s.Render(60, 12);
  EXPECT_NE(Text(rows[0]).find("Record 1  NOTE (M 10)"), std::string::npos);
  EXPECT_EQ(Text(rows[2]).substr(0, 16), " first line of 1");
  EXPECT_EQ(Text(rows[3]).substr(0, 12), " second line");
  EXPECT_NE(Text(rows[11]).find("Lines 1-2 of 2"), std::string::npos);
  s.Key(kEsc, 0);
  for (int i = 0; i < 9; ++i) s.Key(0, kScanDown);
  s.Key(0, 0x3C);  // F2: record 10, its memo
  rows = s.Render(60, 12);
  EXPECT_TRUE(Styled(rows[11], "memo link 99 is past the end", ViewStyle::kAlert));
  s.Key(kEsc, 0);
  // A long text wraps and pages.
  s.Key(0, kScanPgDn);
  EXPECT_TRUE(s.Key(kEsc, 0) == false);  // Esc in the grid ends the viewer
}

TEST(CellText, WidthsCutsAndControlCharacters) {
  EXPECT_EQ(CellWidth("Nação"), 5u);
  EXPECT_EQ(CellWidth("日本"), 4u);
  EXPECT_EQ(CellWidth("e\u0301"), 1u);
  EXPECT_EQ(CellSafe("a\tb\x1b[2J\x7f"), "a\u2409b\u241B[2J\u2421");
  EXPECT_EQ(CellSafe("\xC2\x9B"
                     "x\xFF"),
            "\uFFFDx\uFFFD");
  EXPECT_EQ(FitCells("abcdef", 4), "abc\u2026");
  EXPECT_EQ(FitCells("ab", 4), "ab  ");
  EXPECT_EQ(FitCells("日本語", 5), "日本\u2026");
  EXPECT_EQ(CellsFrom("日本語", 1, 4), " 本 ");
  EXPECT_EQ(FoldCase("ÀÉÎ Straße ŁÓDŹ Ωμέγα ПРИВЕТ"), "àéî straße łódź ωμέγα привет");
  EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
  EXPECT_EQ(GroupedNumber(999), "999");
}

}  // namespace
}  // namespace qv::tool
