/*
 * Exercises the report form code at its two entry points, the binary form and the text source.
 * SampleForm supplies the definition that the first three tests serialise and parse again, either
 * whole, under another signature, or with bytes changed or cut off. The remaining tests cover
 * printer code notation, the messages of the source parser, and a byte comparison of the forms on
 * disk with a fresh compile of their sources.
 */
#include "report/report_form.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "report/report_source.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

// One ReportColumn is filled and pushed twice. push_back copies it, so COST inherits field_flag 1
// and gap 1 from TITLE, while total and thousands are set only after the first push.
ReportDefinition SampleForm() {
  ReportDefinition d;
  d.title = "LIBRARY;by Title";
  d.page_width = 132;
  d.left_margin = 2;
  d.page_length = 66;
  d.bottom_margin = 3;
  d.group_field = "CODE";
  d.group_heading = "Category";
  ReportColumn c;
  c.field_flag = 1;
  c.field_name = "TITLE";
  c.heading = "Title";
  c.width = 25;
  c.gap = 1;
  d.columns.push_back(c);
  c.field_name = "COST";
  c.heading = "Cost";
  c.width = 10;
  c.decimals = 2;
  c.total = true;
  c.thousands = true;
  d.columns.push_back(c);
  return d;
}

TEST(ReportFormTest, WriteThenParseKeepsEveryField) {
  ReportDefinition d = SampleForm();
  std::string bytes = SerializeReportForm(d);
  // Fatal on purpose: the fixed offsets below index into this string.
  ASSERT_EQ(bytes.size(),
            size_t{kReportHeaderSize + kReportDefinitionSize + 2 * kReportColumnSize});
  // Spot-check the layout: column count at definition offset 778, width of column 2.
  EXPECT_EQ(static_cast<uint8_t>(bytes[kReportHeaderSize + 778]), 2);
  // Literal offsets catch a layout shift that writer and parser share, which the round trip below
  // would let through.
  EXPECT_EQ(static_cast<uint8_t>(bytes[kReportHeaderSize + kReportDefinitionSize + 393 + 307]), 10);
  ReportDefinition back;
  ASSERT_EQ(ParseReportForm(bytes, back), ReportParseError::kNone);
  EXPECT_EQ(back.title, d.title);
  EXPECT_EQ(back.page_width, 132);
  EXPECT_EQ(back.group_field, "CODE");
  // SampleForm never sets the underline.
  EXPECT_EQ(back.underline, '-');
  ASSERT_EQ(back.columns.size(), 2u);
  EXPECT_EQ(back.columns[1].field_name, "COST");
  EXPECT_TRUE(back.columns[1].total);
  EXPECT_TRUE(back.columns[1].thousands);
  EXPECT_EQ(back.columns[1].decimals, 2);
}

TEST(ReportFormTest, OlderFormShowsNoUnderline) {
  ReportDefinition d = SampleForm();
  // Only the signature differs from the round trip above, where the underline comes back as '-'.
  d.signature = kReportSignature250;
  ReportDefinition back;
  ASSERT_EQ(ParseReportForm(SerializeReportForm(d), back), ReportParseError::kNone);
  EXPECT_EQ(back.underline, ' ');
}

TEST(ReportFormTest, DamagedFilesAreRefusedNotReadPast) {
  std::string good = SerializeReportForm(SampleForm());
  struct Case {
    const char* what;
    std::string bytes;
    ReportParseError want;
  };
  std::string bad_sig = good;
  // Byte 0 holds the signature's length, so its text starts at byte 1.
  bad_sig[1] = 'X';
  std::string many = good;
  // The data still holds two columns, yet the expected error is kTooManyColumns: the count is
  // judged before the column data's length.
  many[kReportHeaderSize + 778] = static_cast<char>(129);
  std::string huge_count = good;
  // The low byte stays 2, giving 2 + 1 * 256 = 258; reading the low byte alone would accept the
  // form.
  huge_count[kReportHeaderSize + 779] = 1;  // 258 columns claimed
  std::string long_len = good;
  long_len[0] = static_cast<char>(200);  // signature length beyond its field
  const Case cases[] = {
      {"empty", "", ReportParseError::kShortHeader},
      {"short header", good.substr(0, 100), ReportParseError::kShortHeader},
      {"bad signature", bad_sig, ReportParseError::kBadSignature},
      {"overlong signature length", long_len, ReportParseError::kBadSignature},
      {"cut definition", good.substr(0, kReportHeaderSize + 500),
       ReportParseError::kShortDefinition},
      {"cut column", good.substr(0, good.size() - 1), ReportParseError::kShortColumns},
      {"129 columns", many, ReportParseError::kTooManyColumns},
      {"258 columns", huge_count, ReportParseError::kTooManyColumns},
  };
  for (const Case& c : cases) {
    ReportDefinition out;
    EXPECT_EQ(ParseReportForm(c.bytes, out), c.want) << c.what;
  }
}

TEST(ReportFormTest, PrinterCodeNotation) {
  // The escape and the E are separate literals because E is a hex digit and would be read as part
  // of \x1b.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"<27>E",
       "\x1b"
       "E"},
      {"< 27>E   ",
       "\x1b"
       "E"},
      {"<15>", "\x0f"},
      {"<27><40>", std::string("\x1b\x28")},
      {"a<b>c", "a<b>c"},
      {"<300>", "<300>"},
      {"<12", "<12"},
      {"", ""},
  };
  // A decimal number from 0 to 255 in brackets becomes one byte, as <27> gives 0x1b; <300>, <b>
  // and the unclosed <12 stay as text.
  for (const auto& c : cases) EXPECT_EQ(DecodePrinterCodes(c.in), c.out) << c.in;
}

TEST(ReportFormTest, SourceErrorsNameTheLine) {
  ReportDefinition d;
  std::string err;
  EXPECT_FALSE(ParseReportSource("title = x\npage_width = 300\n", d, err));
  EXPECT_EQ(err, "line 2: bad value for 'page_width'");
  EXPECT_FALSE(ParseReportSource("[column]\nwidht = 3\n", d, err));
  EXPECT_EQ(err, "line 2: unknown column key 'widht'");
}

// The compiled forms shipped in data/dist must be exactly what their sources compile to.
TEST(ReportFormTest, ShippedFormsMatchTheirSources) {
  namespace fs = std::filesystem;
  fs::path src = fs::path(test::SourceDir()) / "data" / "reports";
  int seen = 0;
  for (const auto& e : fs::directory_iterator(src)) {
    std::string name = e.path().filename().string();
    // The length test comes first because size() - 8 is unsigned: for a 5-character name it would
    // wrap and substr would throw.
    if (name.size() < 8 || name.substr(name.size() - 8) != ".rpt.txt") continue;
    ReportDefinition d;
    std::string err;
    ASSERT_TRUE(ParseReportSource(test::ReadFileBytes(e.path().string()), d, err)) << name << err;
    std::string base = name.substr(0, name.size() - 8);
    std::string shipped = test::ReadFileBytes(
        (fs::path(test::SourceDir()) / "data" / "dist" / (base + ".RPT")).string());
    EXPECT_EQ(shipped, SerializeReportForm(d)) << base << ": rebuild with quilvara-rptc";
    ++seen;
  }
  // Without this count an empty folder would pass; it has to change whenever a source is added or
  // removed.
  EXPECT_EQ(seen, 8);
}

}  // namespace
}  // namespace qv
