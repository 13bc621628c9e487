/*
 * Checks how country, century setting and clock decide the way dates and times are laid out,
 * parsed and refused. The settings are process-wide: a test sets the country and century first,
 * and the conversion calls that follow read them. Most checks are tables of cases run in a loop,
 * with the failing case's input added to the message. Invalid dates go through the kit's error
 * state, which either records a code or ends the program.
 */
#include "table/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/headless.h"
#include "tests/support/table_test.h"

namespace qv {
namespace {

using test::TableTest;

// The table fixture sets country 1, two-digit years and century 2000 before each test, so the
// settings a test changes here do not carry over into the next.
class DatesTest : public TableTest {};

// Code 0 stands for a country without an entry of its own here: it expects the same values as code
// 1. Country 7 is checked apart because its letters are bytes above 0x7F, which need the cast to
// compare as unsigned values.
TEST_F(DatesTest, CountryTableGivesFormatsSeparatorsAndLetters) {
  struct Case {
    int code;
    int format;
    char point, sep, no, yes;
  } cases[] = {
      {2, 7, ',', '.', 'N', 'O'},  {33, 4, ',', '.', 'N', 'O'}, {34, 6, ',', '.', 'N', 'S'},
      {39, 3, ',', '.', 'N', 'S'}, {44, 2, '.', ',', 'N', 'Y'}, {49, 5, ',', '.', 'N', 'J'},
      {1, 0, '.', ',', 'N', 'Y'},  {0, 0, '.', ',', 'N', 'Y'},
  };
  for (const Case& c : cases) {
    const CountrySettings s = CountryFor(c.code);
    EXPECT_EQ(s.date_format, c.format) << c.code;
    EXPECT_EQ(s.decimal_point, c.point) << c.code;
    EXPECT_EQ(s.thousands_sep, c.sep) << c.code;
    EXPECT_EQ(s.false_letter, c.no) << c.code;
    EXPECT_EQ(s.true_letter, c.yes) << c.code;
  }
  const CountrySettings ru = CountryFor(7);
  EXPECT_EQ(ru.date_format, 8);
  EXPECT_EQ(ru.thousands_sep, ' ');
  EXPECT_EQ(static_cast<uint8_t>(ru.false_letter), 0x8D);
  EXPECT_EQ(static_cast<uint8_t>(ru.true_letter), 0x84);
}

// Blanks are skipped, and reading stops after three digits, so "4412" gives 441. "000" is a valid
// 0, while text without digits gives -1.
TEST_F(DatesTest, CountryVariableIsParsedAsGiven) {
  struct Case {
    const char* value;
    int code;
  } cases[] = {
      {"044", 44}, {"49", 49}, {" 0 3 9 ", 39}, {"4412", 441}, {"000", 0}, {"abc", -1}, {"  ", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CountryCodeFromEnv(c.value), c.code) << c.value;
}

TEST_F(DatesTest, SetUpTakesCountryFromTheEnvironmentOverTheLocale) {
  const char* saved = std::getenv("COUNTRY");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string keep = saved ? saved : "";
  setenv("COUNTRY", "044", 1);
  InitCountry();
  EXPECT_EQ(DateFormat(), 2);
  EXPECT_EQ(DecimalPoint(), '.');
  EXPECT_EQ(CurrentCentury(), 2000);  // the headless clock says 2026
  if (saved) {
    setenv("COUNTRY", keep.c_str(), 1);
  } else {
    unsetenv("COUNTRY");
  }
}

// The text is laid out even when the date is refused with 220. A year below 100 is added to the
// current century when the century is shown: 1900 + 95 gives 1995.
TEST_F(DatesTest, DateFromLaysOutAndChecksDates) {
  struct Case {
    int format;
    bool century;
    int current_century;
    int y, m, d;
    const char* text;
    int error;
  } cases[] = {
      {0, false, 1900, 95, 12, 31, "12/31/95", 0},
      {0, true, 1900, 95, 12, 31, "12/31/1995", 0},
      {0, false, 2000, 1995, 12, 31, "12/31/1995", 0},  // four digits given stay four
      {2, false, 2000, 5, 1, 2, "02/01/05", 0},
      {3, true, 2000, 5, 1, 2, "02-01-2005", 0},
      {5, true, 2000, 2026, 12, 20, "20.12.2026", 0},
      {0, true, 2000, 1996, 2, 30, "02/30/1996", 0},  // leap year: February up to 31 passes
      {0, true, 2000, 2000, 2, 29, "02/29/2000", 0},
      {0, true, 2000, 1995, 4, 31, "04/31/1995", 0},  // month lengths are not checked
      {0, true, 2000, 1995, 2, 29, "02/29/1995", 220},
      {0, true, 2000, 1900, 2, 29, "02/29/1900", 220},
      {0, true, 2000, 1995, 13, 1, "13/01/1995", 220},
      {0, true, 2000, 1995, 1, 0, "01/00/1995", 220},
  };
  // Without this an invalid date would throw ProgramEnded instead of leaving a code to compare.
  // The cases expecting 0 come first, so none depends on an earlier 220 being cleared.
  NonFatalErrors quiet;
  for (const Case& c : cases) {
    SetCountry(CountryFor(c.format == 0 ? 1 : (c.format == 2 ? 44 : (c.format == 3 ? 39 : 49))));
    c.century ? CenturyOn() : CenturyOff();
    SetCurrentCentury(c.current_century);
    EXPECT_EQ(DateFrom(c.y, c.m, c.d), c.text) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(ErrorCode(), c.error) << c.text;
  }
  CenturyOn();
  SetCountry(CountryFor(1));
  DateFrom(1995, 2, 29);
  EXPECT_EQ(ErrorText(), "[DateFrom(1995,02,29)]");
}

TEST_F(DatesTest, ImpossibleDateIsFatalWhenErrorsAreFatal) {
  EXPECT_THROW(DateFrom(1995, 2, 29), ProgramEnded);
}

TEST_F(DatesTest, TodayFollowsTheClockAndTheCentury) {
  headless::SetNow({2026, 3, 4, 10, 0, 0, 0});
  EXPECT_EQ(TodayStr(), "03/04/26");
  CenturyOn();
  EXPECT_EQ(TodayStr(), "03/04/2026");
  SetCountry(CountryFor(49));
  EXPECT_EQ(TodayStr(), "04.03.2026");
}

// A day has 1573040 ticks, about 18.2 a second. So 9 ticks fall just under half a second and round
// to 0, 18 round to 1, and the last tick of the day rounds up to 24 hours, which wraps to
// midnight.
TEST_F(DatesTest, TimeOfDayRoundsTicksToSeconds) {
  struct Case {
    uint32_t ticks;
    const char* text;
  } cases[] = {
      {0, "00:00:00"}, {65536, "01:00:00"},   {18, "00:00:01"},
      {9, "00:00:00"}, {1573039, "00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeFromTicks(c.ticks), c.text) << c.ticks;
  headless::SetTicks(65536);
  EXPECT_EQ(TimeOfDay(), "01:00:00");
}

TEST_F(DatesTest, LeapYears) {
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(1996));
  EXPECT_FALSE(IsLeapYear(1995));
}

// With century 2000 the shown year 95 is stored as 2095; with 1900, further down, the same text is
// stored as 1995.
TEST_F(DatesTest, LayoutHelpersConvertBetweenStoredAndShownDates) {
  struct Case {
    int country;
    bool century;
    const char* stored;
    const char* shown;
  } cases[] = {
      {1, false, "20951231", "12/31/95"},   {1, true, "19951231", "12/31/1995"},
      {44, false, "20951231", "31/12/95"},  {39, true, "20260102", "02-01-2026"},
      {49, false, "20260102", "02.01.26"},  {1, false, "        ", "  /  /  "},
      {49, true, "        ", "  .  .    "},
  };
  for (const Case& c : cases) {
    SetCountry(CountryFor(c.country));
    c.century ? CenturyOn() : CenturyOff();
    EXPECT_EQ(StoredToDate(c.stored), c.shown) << c.stored;
    const std::string back = DateToStored(c.shown);
    // A blank date may come back as an empty string, which counts here as the eight blanks of the
    // stored form.
    EXPECT_EQ(back.empty() ? std::string("        ") : back, c.stored) << c.shown;
  }
  SetCountry(CountryFor(1));
  CenturyOff();
  SetCurrentCentury(1900);
  EXPECT_EQ(DateToStored("12/31/95"), "19951231");
  EXPECT_EQ(FullYear(95), 1995);
  EXPECT_EQ(ReformatMDY("12/31/95"), "12/31/95");
  SetCountry(CountryFor(39));
  // The four-digit year survives although the century is off; only the order and the separator
  // change.
  EXPECT_EQ(ReformatMDY("12/31/1995"), "31-12-1995");
  EXPECT_EQ(BlankDate(), "  -  -  ");
}

}  // namespace
}  // namespace qv
