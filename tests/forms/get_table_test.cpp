/*
 * Places form fields with SayGet and checks the recorded entries and what appears on the headless
 * screen. SayGet adds an entry to the table of the current level; PICTURE, SetRange and the other
 * modifiers then change the entry placed last, so they must follow their SayGet. Entries refer to
 * the caller's variables by address. Country, century, delimiters and coordinate base are global
 * settings read by later calls, so a test sets them before the step that depends on them.
 */
#include <gtest/gtest.h>

#include "tests/support/forms_test.h"

namespace qv::test {
namespace {

class GetTableTest : public FormsTest {};

TEST_F(GetTableTest, WidthsDefaultRangesAndTemplatesByType) {
  struct Case {
    uint8_t type;
    int width;
    bool century;
    int want_width;
    bool has_range;
    const char* low;
    const char* high;
    const char* tmpl;
  };
  // Width 0 asks for the type's default width. Unsigned types narrower than that end at the
  // largest number with so many digits: a word of width 3 runs to 999. Signed types lose a column
  // to the minus sign: an integer of width 5 starts at -9999, while 32767 still fits. One column
  // less and no default range is set. Logical, character, memo and date fields ignore the width,
  // and a time of width 6 becomes 8.
  const Case cases[] = {
      {kGetByte, 0, false, 3, true, "0", "255", ""},
      {kGetByte, 1, false, 1, false, "", "", ""},
      {kGetByte, 2, false, 2, true, "0", "99", ""},
      {kGetWord, 0, false, 5, true, "0", "65535", ""},
      {kGetWord, 3, false, 3, true, "0", "999", ""},
      {kGetWord, 1, false, 1, false, "", "", ""},
      {kGetInteger, 0, false, 6, true, "-32768", "32767", ""},
      {kGetInteger, 5, false, 5, true, "-9999", "32767", ""},
      {kGetInteger, 4, false, 4, false, "", "", ""},
      {kGetSignedByte, 0, false, 3, true, "-99", "127", ""},
      {kGetSignedByte, 4, false, 4, true, "-128", "127", ""},
      {kGetSignedByte, 2, false, 2, false, "", "", ""},
      {kGetLong, 0, false, 11, true, "-2147483648", "2147483647", ""},
      {kGetLong, 10, false, 10, true, "-999999999", "2147483647", ""},
      {kGetLong, 9, false, 9, false, "", "", ""},
      {kGetLogical, 7, false, 1, false, "", "", ""},
      {kGetChar, 7, false, 1, false, "", "", ""},
      {kGetMemo, 10, false, 4, false, "", "", ""},
      {kGetDate, 3, false, 8, false, "", "", "99/99/99"},
      {kGetDate, 3, true, 10, false, "", "", "99/99/9999"},
      {kGetTime, 5, false, 5, false, "", "", "99:99"},
      {kGetTime, 6, false, 8, false, "", "", "99:99:99"},
      {kGetReal, 9, false, 9, false, "", "", "######.##"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " width " << c.width);
    if (c.century)
      CenturyOn();
    else
      CenturyOff();
    alignas(8) uint8_t var[16] = {};
    // A text variable passes its whole buffer; the other types pass their exact size, since SayGet
    // refuses a mismatch such as 2 bytes for a long.
    size_t size = IsTextType(c.type) ? sizeof var : FixedVarSize(c.type);
    ClearGets();
    SayGet(1, 3, "", GetVar(var, size), c.type, c.width, c.type == kGetReal ? 2 : 0);
    GetEntry* g = LastGet();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, c.want_width);
    EXPECT_EQ(g->range_active, c.has_range);
    if (c.has_range) {
      EXPECT_EQ(g->range_low, c.low);
      EXPECT_EQ(g->range_high, c.high);
    }
    EXPECT_EQ(g->has_template ? g->tmpl : std::string(), c.tmpl);
    EXPECT_EQ(g->last_col, g->field_col + c.want_width - 1);
  }
}

TEST_F(GetTableTest, DateTemplatesFollowTheDateFormat) {
  struct Case {
    int country;
    bool century;
    const char* tmpl;
  };
  // Country codes select date formats 0 (1), 7 (2), 8 (7), 4 (33), 6 (34), 3 (39),
  // 2 (44), 5 (49).
  const Case cases[] = {
      {1, false, "99/99/99"},   {1, true, "99/99/9999"}, {2, false, "99/99/99"},
      {2, true, "99/99/9999"},  {7, true, "99.99.9999"}, {33, false, "99.99.99"},
      {34, true, "99.99.9999"}, {39, false, "99-99-99"}, {39, true, "99-99-9999"},
      {44, true, "99/99/9999"}, {49, false, "99.99.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "country " << c.country << " century " << c.century);
    SetCountry(CountryFor(c.country));
    if (c.century)
      CenturyOn();
    else
      CenturyOff();
    EXPECT_EQ(BuiltInTemplate(kGetDate, 0, 0), c.tmpl);
  }
  // None of the countries above selects format 1, so it is patched into the settings. There the
  // year comes first, and the century widens the first group instead of the last.
  CountrySettings year_first = CountryFor(1);
  year_first.date_format = 1;
  SetCountry(year_first);
  CenturyOn();
  EXPECT_EQ(BuiltInTemplate(kGetDate, 0, 0), "9999.99.99");
  CenturyOff();
  EXPECT_EQ(BuiltInTemplate(kGetDate, 0, 0), "99.99.99");
}

TEST_F(GetTableTest, BlankDateShowsItsSeparatorsInFormatThree) {
  SetCountry(CountryFor(39));
  uint8_t date[11] = {};
  SayGet(1, 4, "D:", GetVar::Text(date), kGetDate);
  EXPECT_EQ(LastGet()->width, 8);
  EXPECT_EQ(headless::TextAt(3, 4, 8), "  -  -  ");
}

TEST_F(GetTableTest, SetRangeClampsIntegerBoundsOnly) {
  struct Case {
    uint8_t type;
    const char* low;
    const char* high;
    const char* want_low;
    const char* want_high;
  };
  // Bounds outside an integer type are pulled to its limits, so -5 to 300 for a byte becomes 0 to
  // 255. Real and character bounds are kept as typed, even an empty high bound.
  const Case cases[] = {
      {kGetSignedByte, "-500", "500", "-128", "127"},
      {kGetByte, "-5", "300", "0", "255"},
      {kGetWord, "-1", "70000", "0", "65535"},
      {kGetInteger, "-40000", "40000", "-32768", "32767"},
      {kGetLong, "-3000000000", "3000000000", "-2147483648", "2147483647"},
      {kGetInteger, "-10", "10", "-10", "10"},
      {kGetReal, "-1e9", "1e9", "-1e9", "1e9"},
      {kGetChar, "YN", "", "YN", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type));
    alignas(8) uint8_t var[8] = {};
    ClearGets();
    SayGet(1, 1, "", GetVar(var, FixedVarSize(c.type)), c.type, 0, 0);
    SetRange(c.low, c.high);
    EXPECT_TRUE(LastGet()->range_active);
    EXPECT_EQ(LastGet()->range_low, c.want_low);
    EXPECT_EQ(LastGet()->range_high, c.want_high);
  }
  // Logical, memo and password fields take no range at all.
  uint8_t flag = 0;
  int32_t memo = 0;
  uint8_t pw[6] = {};
  SayGet(1, 2, "", GetVar::Logical(flag), kGetLogical);
  SetRange("T", "T");
  EXPECT_FALSE(LastGet()->range_active);
  SayGet(1, 3, "", GetVar::Memo(memo), kGetMemo);
  SetRange("1", "2");
  EXPECT_FALSE(LastGet()->range_active);
  SayGet(1, 4, "", GetVar::Text(pw), kGetPassword, 5);
  SetRange("A", "Z");
  EXPECT_FALSE(LastGet()->range_active);
}

TEST_F(GetTableTest, DelimiterMovesTheFieldAndIsDrawnOnlyInGetForm) {
  // Only the first character of each string counts. The label fills columns 1 to 5, the delimiter
  // has column 6 and the field starts at 7. SayGet leaves the delimiter columns blank until
  // DrawGet shows the field in GET form.
  SetDelimiters("[x", "]y");
  EXPECT_EQ(LeftDelimiter(), "[");
  EXPECT_EQ(RightDelimiter(), "]");
  uint8_t s[4];
  SetText(s, "abc");
  SayGet(1, 2, "Name:", GetVar::Text(s), kGetString);
  EXPECT_EQ(LastGet()->field_col, 7);
  EXPECT_EQ(headless::TextAt(1, 2, 11), "Name: abc  ");
  DrawGet(1, GetLook::kGet);
  EXPECT_EQ(headless::TextAt(1, 2, 11), "Name:[abc] ");
  EXPECT_EQ(headless::AttrAt(7, 2), EnhancedColor());
  EXPECT_EQ(headless::AttrAt(6, 2), NormalColor());
}

TEST_F(GetTableTest, RefusedPlacementsPlaceNothing) {
  uint8_t b = 0;
  {
    // While this object lives, an error is only recorded. After the block the same call throws
    // ProgramEnded.
    NonFatalErrors nf;
    SayGet(1, 1, "", GetVar::Byte(b), kGetUndefined);
    EXPECT_EQ(ErrorCode(), 220);
    EXPECT_EQ(ErrorText(), "\"_UNDEFINED\" field type specified [SayGet]");
    ClearError();
    int16_t wrong = 0;
    SayGet(1, 1, "", GetVar::Integer(wrong), kGetLong);  // 2 bytes for a 4-byte type
    EXPECT_EQ(ErrorCode(), 220);
    SayGet(1, 1, "", GetVar(nullptr, 0), kGetString);
    EXPECT_EQ(ErrorCode(), 220);
  }
  EXPECT_EQ(GetCount(), 0);
  EXPECT_THROW(SayGet(1, 1, "", GetVar::Byte(b), kGetUndefined), ProgramEnded);
}

TEST_F(GetTableTest, AHundredAndTwentyEightGetsFitTheNextIsRefusedOnScreen) {
  uint8_t vars[129] = {};
  // Twenty fields to a row, 4 columns apart and 3 wide: the last one in a full row covers columns
  // 77 to 79, so no two overlap.
  for (int i = 0; i < 128; ++i)
    SayGet(1 + (i % 20) * 4, 1 + i / 20, "", GetVar::Byte(vars[i]), kGetByte, 3);
  EXPECT_EQ(GetCount(), 128);
  EXPECT_EQ(GetAt(128)->number, 128);
  SayGet(10, 20, "", GetVar::Byte(vars[128]), kGetByte, 3);
  EXPECT_EQ(GetCount(), 128);
  // The message is drawn where the refused field would have stood, and no error code is set.
  EXPECT_EQ(headless::TextAt(10, 20, 13), "Too many GETs");
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(GetTableTest, SixLevelsThenNestingIsRefused) {
  uint8_t a = 1, b = 2;
  SayGet(1, 1, "", GetVar::Byte(a), kGetByte);
  for (int level = 2; level <= kGetLevels; ++level) {
    PushGets();
    EXPECT_EQ(GetLevel(), level);
    EXPECT_EQ(GetCount(), 0);
  }
  // One GET on the top level lets the checks below show that a refused push leaves both level and
  // table as they were.
  SayGet(1, 2, "", GetVar::Byte(b), kGetByte);
  {
    NonFatalErrors nf;
    PushGets();
    EXPECT_EQ(ErrorCode(), 220);
    EXPECT_EQ(ErrorText(), "Attempting to nest GETS beyond 6 levels [ReadGets]");
  }
  EXPECT_EQ(GetLevel(), kGetLevels);
  EXPECT_EQ(GetCount(), 1);
  for (int level = kGetLevels; level > 1; --level) PopGets();
  EXPECT_EQ(GetLevel(), 1);
  PopGets();  // level 1 stays
  EXPECT_EQ(GetLevel(), 1);
  ASSERT_EQ(GetCount(), 1);
  // The address proves that level 1 came back with its own GET and not with the one for b.
  EXPECT_EQ(GetAt(1)->target.ptr, &a);
}

TEST_F(GetTableTest, ModifiersActOnTheLastGetOnly) {
  uint8_t s1[6] = {}, s2[6] = {};
  SetRequired();  // no GET yet: nothing happens
  PICTURE("@!");
  SayGet(1, 1, "", GetVar::Text(s1), kGetString, 5);
  SayGet(1, 2, "", GetVar::Text(s2), kGetString, 5);
  SetRequired();
  SetClearOnType();
  bool ran = false;
  // The callbacks only record that they ran; ran staying false shows that attaching them does not
  // call them.
  SetValid([&] { ran = true; });
  SetWhen([&] { ran = true; });
  EXPECT_FALSE(GetAt(1)->required || GetAt(1)->clear_on_type || GetAt(1)->valid || GetAt(1)->when);
  EXPECT_TRUE(GetAt(2)->required && GetAt(2)->clear_on_type && GetAt(2)->valid && GetAt(2)->when);
  EXPECT_FALSE(ran);
}

TEST_F(GetTableTest, ClearGetsKeepsFieldsVisibleWhenColorsAreKept) {
  uint8_t s[4];
  SetText(s, "abc");
  SayGet(1, 1, "", GetVar::Text(s), kGetString);
  EXPECT_EQ(headless::AttrAt(1, 1), NormalColor());
  // Called before ClearGets: the table is emptied, yet the text stays on screen, now in the
  // enhanced color.
  KeepFieldColors();
  ClearGets();
  EXPECT_EQ(GetCount(), 0);
  EXPECT_EQ(headless::TextAt(1, 1, 3), "abc");
  EXPECT_EQ(headless::AttrAt(1, 1), EnhancedColor());
}

TEST_F(GetTableTest, ZeroBasedCoordinatesSwapRowAndColumn) {
  SetZeroBased(true);
  uint8_t b = 7;
  SayGet(4, 9, "", GetVar::Byte(b), kGetByte, 1);  // row 4, column 9 from zero
  // The entry holds one-based positions, so row 4 was stored as 5 and column 9 as 10, and they
  // still hold after the switch back.
  SetZeroBased(false);
  EXPECT_EQ(LastGet()->row, 5);
  EXPECT_EQ(LastGet()->label_col, 10);
  EXPECT_EQ(headless::TextAt(10, 5, 1), "7");
}

TEST_F(GetTableTest, KeyProceduresOnlyForScanCodes59To113) {
  int calls = 0;
  SetKey(67, [&] { ++calls; });
  // 58 and 114 lie just outside the accepted range, so no procedure is stored for them and calls
  // ends at 1.
  SetKey(58, [&] { ++calls; });
  SetKey(114, [&] { ++calls; });
  EXPECT_TRUE(static_cast<bool>(KeyProc(67)));
  EXPECT_FALSE(static_cast<bool>(KeyProc(58)));
  EXPECT_FALSE(static_cast<bool>(KeyProc(114)));
  KeyProc(67)();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace qv::test
