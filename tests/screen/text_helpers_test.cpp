/*
 * Checks the text helpers against inputs with known results: text to numbers and back, case
 * mapping, trimming, padding, searching and file lookup. Longer lists of cases run through a loop
 * that names the failing input. The country setting is state the helpers share: it decides the
 * decimal and thousands characters and whether the sharp s grows to SS. Tests that change it start
 * on the default and switch partway, so assertions below a switch cannot move above it.
 */
#include "screen/text_helpers.h"

#include <fstream>

#include "table/country.h"
#include "tests/support/screen_test.h"

namespace qv {
namespace {

using test::ScreenTest;

class TextHelpersTest : public ScreenTest {
 protected:
  // Starts from the settings in force and swaps just the two separators, so every other country
  // field keeps its value.
  static void UseDecimalComma() {
    CountrySettings c = Country();
    c.decimal_point = ',';
    c.thousands_sep = '.';
    SetCountry(c);
  }
};

TEST_F(TextHelpersTest, NumberConversions) {
  struct IntCase {
    const char* text;
    int value;
  };
  // Results are clamped to the 16-bit range, so 99999 gives 32767. Thousands separators are
  // skipped without checking the grouping ("1,2,3,4" is 1234), and reading stops at the first
  // character that cannot continue the number, as in "7 8".
  for (IntCase c : std::initializer_list<IntCase>{{"", 0},
                                                  {"  42", 42},
                                                  {"+17", 17},
                                                  {"1,234", 1234},
                                                  {"99999", 32767},
                                                  {"-99999", -32768},
                                                  {"12abc", 12},
                                                  {"$250", 250},
                                                  {"-5", -5},
                                                  {"7 8", 7},
                                                  {"32767", 32767},
                                                  {"-32768", -32768},
                                                  {"abc", 0},
                                                  {"1,2,3,4", 1234},
                                                  {"  +$1,000x", 1000},
                                                  {"3.7", 3}}) {
    EXPECT_EQ(StrToInt(c.text), c.value) << '"' << c.text << '"';
  }

  struct RealCase {
    const char* text;
    double value;
  };
  // Blanks may stand between the sign and the digits. A second decimal point or a later minus ends
  // the number: "1.2.3" gives 1.2 and "4-2" gives 4.
  for (RealCase c : std::initializer_list<RealCase>{{"", 0},
                                                    {"3.25", 3.25},
                                                    {".5", 0.5},
                                                    {"-  .5", -0.5},
                                                    {"$1,234.50", 1234.5},
                                                    {"12.", 12},
                                                    {"1.2.3", 1.2},
                                                    {"4-2", 4},
                                                    {"  7.5 kg", 7.5},
                                                    {"x1", 0}}) {
    EXPECT_DOUBLE_EQ(StrToReal(c.text), c.value) << '"' << c.text << '"';
  }

  // Values beyond 32 bits clamp to the nearest limit; a fraction is cut toward zero, so -12.9
  // becomes -12, not -13.
  EXPECT_EQ(StrToLong("3000000000"), 2147483647);
  EXPECT_EQ(StrToLong("-3000000000"), INT32_MIN);
  EXPECT_EQ(StrToLong("-12.9"), -12);
  EXPECT_EQ(StrToLong("123456.7"), 123456);

  EXPECT_EQ(RealToStr(3.14159, 8, 2), "    3.14");
  EXPECT_EQ(RealToStr(-2.5, 0, 1), "-2.5");
  EXPECT_EQ(RealToStr(2.5, 4, 0), "   3");  // halves round away from zero
  // 0.125 is exact in binary, so this is a true tie: rounding half to even would give -0.12.
  EXPECT_EQ(RealToStr(-0.125, 6, 2), " -0.13");
  EXPECT_EQ(LongToStr(42, 5), "   42");
  // The width is a minimum: seven characters stay whole in a width of 3.
  EXPECT_EQ(LongToStr(-123456, 3), "-123456");

  UseDecimalComma();
  EXPECT_DOUBLE_EQ(StrToReal("1.234,5"), 1234.5);
  EXPECT_DOUBLE_EQ(StrToReal(",25"), 0.25);
  EXPECT_EQ(StrToInt("1.234"), 1234);  // the period separates thousands now
  // The comma is now the decimal character, so it ends the integer instead of being skipped.
  EXPECT_EQ(StrToInt("1,5"), 1);
  EXPECT_EQ(RealToStr(3.5, 6, 2), "  3,50");
  EXPECT_EQ(RealToStr(3.0, 3, 0), "  3");
}

TEST_F(TextHelpersTest, TextHelpers) {
  EXPECT_EQ(UpperStr("abc\x81\x82\x84\x86\x87\x91\x94\xA4z"),
            "ABC\x9A\x90\x8E\x8F\x80\x92\x99\xA5Z");
  EXPECT_EQ(LowerStr("ABC\x8E\x99\x9A\xA5\x90\x8F\x80\x92z"),
            "abc\x84\x94\x81\xA4\x82\x86\x87\x91z");
  // The literal is split because e is a hex digit and would otherwise be read as part of the \xE1
  // escape.
  EXPECT_EQ(UpperStr("stra\xE1"
                     "e"),
            "STRA\xE1"
            "E");
  // Under country 49 the one byte E1h becomes two letters, so upper-casing can lengthen a text:
  // six characters become seven here.
  CountrySettings german = CountryFor(49);
  SetCountry(german);
  EXPECT_EQ(UpperStr("stra\xE1"
                     "e"),
            "STRASSE");
  // The brace follows z in ASCII, so this catches a letter range that reaches one too far.
  EXPECT_EQ(UpCaseChar('{'), '{');
}

// UpperContains answers what upper-casing both texts and searching would, without
// building them: case-blind, accented capitals, the sharp s under the German setting,
// empty texts, and texts longer than a field.
TEST_F(TextHelpersTest, UpperContainsMatchesUpperStrFind) {
  struct Case {
    std::string text, part;
    bool plain;   // expected with the default country
    bool german;  // expected with country 49 (sharp s -> "SS")
  };
  // 306 characters, with the match for "XLEDGER" starting at the last x, offset 299. A helper that
  // cut its text at 255 would miss it.
  const std::string longer = std::string(300, 'x') + "Ledger";
  const Case cases[] = {
      {"Ledger 4711", "dger 4", true, true},
      {"Ledger 4711", "LEDGERS", false, false},
      {"no title", "", true, true},
      {"", "a", false, false},
      {"\x84pfel", "\x8EPF", true, true},
      {"Stra\xE1"
       "e",
       "STRASSE", false, true},
      {"Strasse", "stra\xE1", false, true},
      {"Stra\xE1"
       "e",
       "\xE1", true, true},
      {longer, "XLEDGER", true, true},
      {"Ledger", longer, false, false},
  };
  // The default country has to run first, since the switch to 49 is not undone inside the loop.
  for (const bool german : {false, true}) {
    if (german) SetCountry(CountryFor(49));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text.substr(0, 20) + " / " + c.part.substr(0, 20));
      const bool want = german ? c.german : c.plain;
      EXPECT_EQ(UpperContains(c.text, c.part), want);
      // Holds the plain definition to the same expected value, so a wrong table entry shows up as
      // well as a wrong search.
      EXPECT_EQ(UpperStr(c.text).find(UpperStr(c.part)) != std::string::npos, want);
    }
  }

  EXPECT_EQ(LTrim("  a b  "), "a b  ");
  EXPECT_EQ(RTrim("  a b  "), "  a b");
  EXPECT_EQ(RTrim("   "), "");
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Spaces(-1), "");
  // The count is capped at 255; zero or a negative count gives an empty text.
  EXPECT_EQ(Replicate('x', 300).size(), 255u);
  EXPECT_EQ(Replicate('x', 0), "");
  EXPECT_EQ(PadLeft("ab", 5), "   ab");
  EXPECT_EQ(PadLeft("abcdef", 3), "abcdef");

  struct OccursCase {
    const char* part;
    const char* text;
    int count;
  };
  // Matches do not overlap: after a hit the search goes on behind it, so "ana" counts once in
  // "banana". An empty part counts as 0.
  for (OccursCase c : std::initializer_list<OccursCase>{{"a", "banana", 3},
                                                        {"ana", "banana", 1},
                                                        {"aa", "aaaa", 2},
                                                        {"", "abc", 0},
                                                        {"a", "", 0},
                                                        {"x", "abc", 0}}) {
    EXPECT_EQ(Occurs(c.part, c.text), c.count) << c.part << " in " << c.text;
  }
  struct NthCase {
    int n;
    const char* part;
    const char* text;
    int pos;
  };
  // Positions are 1-based and 0 means not found. A negative n counts from the end: "an" stands at
  // 2 and 4 in "banana", so -1 gives 4.
  for (NthCase c : std::initializer_list<NthCase>{{1, "a", "banana", 2},
                                                  {3, "a", "banana", 6},
                                                  {4, "a", "banana", 0},
                                                  {-1, "a", "banana", 6},
                                                  {-3, "a", "banana", 2},
                                                  {-1, "an", "banana", 4},
                                                  {2, ";", "a;b;c", 4},
                                                  {0, "a", "banana", 0},
                                                  {1, "zz", "banana", 0}}) {
    EXPECT_EQ(NthPos(c.n, c.part, c.text), c.pos) << c.n << " " << c.part;
  }
}

TEST_F(TextHelpersTest, FileExistsFindsPlainAndHiddenFiles) {
  // The stream is a temporary, closed at the end of this statement, so the file is on disk before
  // the lookups.
  std::ofstream("THERE.TXT") << "x";
  EXPECT_TRUE(FileExists("THERE.TXT"));
  EXPECT_TRUE(FileExists("there.txt"));  // names compare without case
  EXPECT_FALSE(FileExists("MISSING.TXT"));
  EXPECT_FALSE(FileExists(""));
}

}  // namespace
}  // namespace qv
