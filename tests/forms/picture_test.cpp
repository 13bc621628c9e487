/*
 * Checks how a GET turns its variable into text and back. DisplayText gives the text to show and
 * EditText the text to edit, CharTest accepts, changes or refuses one typed character, and
 * StoreBack writes edited text into the variable. The picture steers these steps, as do the
 * current country settings. DateCheck, TimeCheck and NextChoice work on plain strings without a
 * placed GET. The fixture's Place puts a GET over one shared block, var_, whose bytes stay until
 * they are overwritten.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/forms_test.h"

namespace qv::test {
namespace {

// One variable of any type: the storage is big enough and aligned for every form.
struct AnyVar {
  alignas(8) uint8_t bytes[64] = {};
  GetVar For(uint8_t type) {
    return GetVar(bytes, IsTextType(type) ? sizeof bytes : FixedVarSize(type));
  }
};

class PictureTest : public FormsTest {
 protected:
  // Places one GET of the type on a fresh level table, optionally with a picture.
  GetEntry& Place(uint8_t type, int width, int decimals, const std::string& picture = "") {
    // The table is emptied first, so the new GET is the only one. Do not use a reference from an
    // earlier call after this point.
    ClearGets();
    SayGet(1, 1, "", var_.For(type), type, width, decimals);
    if (!picture.empty()) PICTURE(picture);
    return *LastGet();
  }
  template <typename T>
  void Set(T v) {
    // Writes sizeof v bytes and leaves the rest of the block alone, so T must have the size of the
    // GET's type; hence the explicit Set<int32_t> for a long.
    std::memcpy(var_.bytes, &v, sizeof v);
  }
  void SetString(const std::string& s) { SetVarText(var_.For(kGetString), s); }
  std::string String() { return VarText(var_.For(kGetString)); }
  template <typename T>
  T Get() {
    T v;
    std::memcpy(&v, var_.bytes, sizeof v);
    return v;
  }
  AnyVar var_;
};

TEST_F(PictureTest, DisplayRulesByType) {
  struct Case {
    uint8_t type;
    int width, decimals;
    const char* picture;
    double value;      // for numeric, logical and memo variables
    const char* text;  // for text variables
    const char* shown;
  };
  // Numbers are right-aligned; texts are left-aligned and cut to the width. A number that does not
  // fit shows stars: 123.00 needs 6 columns and has 4. @Z blanks a zero. A memo shows capitals
  // when its value is not 0. A password shows stars up to its last character, inner blanks
  // included, so "ab cd" gives five.
  const Case cases[] = {
      {kGetLogical, 0, 0, "", 0, "", "N"},
      {kGetLogical, 0, 0, "", 1, "", "Y"},
      {kGetByte, 3, 0, "", 200, "", "200"},
      {kGetByte, 4, 0, "", 7, "", "   7"},
      {kGetSignedByte, 3, 0, "", -5, "", " -5"},
      {kGetWord, 0, 0, "", 65535, "", "65535"},
      {kGetInteger, 0, 0, "", -32768, "", "-32768"},
      {kGetLong, 5, 0, "", 1234567, "", "*****"},
      {kGetLong, 0, 0, "", -42, "", "        -42"},
      {kGetReal, 9, 2, "", 12.5, "", "    12.50"},
      {kGetReal, 9, 2, "@Z", 0, "", "         "},
      {kGetReal, 9, 2, "", 0, "", "     0.00"},
      {kGetReal, 4, 2, "", 123.0, "", "****"},
      {kGetInteger, 4, 0, "@Z", 0, "", "    "},
      {kGetMemo, 0, 0, "", 0, "", "memo"},
      {kGetMemo, 0, 0, "", 3, "", "MEMO"},
      {kGetString, 10, 0, "99/99/9999", 0, "          ", "  /  /    "},
      {kGetString, 10, 0, "99/99/9999", 0, "", "  /  /    "},
      {kGetString, 5, 0, "", 0, "abcdefgh", "abcde"},
      {kGetString, 5, 0, "", 0, "ab", "ab   "},
      {kGetPassword, 8, 0, "", 0, "ab cd   ", "*****   "},
      {kGetDisplay, 4, 0, "", 0, "info", "info"},
      {kGetString, 3, 0, "@M NO;YES", 0, "YES", "YES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " value " << c.value << " text '"
                                    << c.text << "' picture " << c.picture);
    var_ = {};
    switch (c.type) {
      case kGetLogical:
        Set<uint8_t>(static_cast<uint8_t>(c.value));
        break;
      case kGetByte:
        Set<uint8_t>(static_cast<uint8_t>(c.value));
        break;
      case kGetSignedByte:
        Set<int8_t>(static_cast<int8_t>(c.value));
        break;
      case kGetWord:
        Set<uint16_t>(static_cast<uint16_t>(c.value));
        break;
      case kGetInteger:
        Set<int16_t>(static_cast<int16_t>(c.value));
        break;
      case kGetLong:
        Set<int32_t>(static_cast<int32_t>(c.value));
        break;
      case kGetMemo:
        Set<int32_t>(static_cast<int32_t>(c.value));
        break;
      case kGetReal:
        Set<double>(c.value);
        break;
      default:
        SetString(c.text);
        break;
    }
    // The whole block is compared, not just the variable, so a write beyond the variable's end is
    // noticed too.
    std::string before(reinterpret_cast<char*>(var_.bytes), sizeof var_.bytes);
    GetEntry& g = Place(c.type, c.width, c.decimals, c.picture);
    EXPECT_EQ(DisplayText(g), c.shown);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(var_.bytes), sizeof var_.bytes), before)
        << "showing a value must not change its variable";
  }
}

TEST_F(PictureTest, CountryLettersAndDecimalPoint) {
  SetCountry(CountryFor(49));  // comma point, letters N and J
  Set<uint8_t>(1);
  EXPECT_EQ(DisplayText(Place(kGetLogical, 0, 0)), "J");
  Set<double>(3.25);
  GetEntry& g = Place(kGetReal, 7, 2);
  // Four digits, the country's comma and two decimals make up the width of 7. StoreBack reads the
  // same comma as the decimal point.
  EXPECT_EQ(g.tmpl, "####,##");
  EXPECT_EQ(DisplayText(g), "   3,25");
  StoreBack(g, "  12,75");
  EXPECT_DOUBLE_EQ(Get<double>(), 12.75);
  GetEntry& l = Place(kGetLogical, 0, 0);
  EXPECT_EQ(CharTest(l, 0, 'j'), 'j');
  StoreBack(l, "j");
  EXPECT_EQ(Get<uint8_t>(), 1);
  StoreBack(l, "n");
  EXPECT_EQ(Get<uint8_t>(), 0);
  EXPECT_LT(CharTest(l, 0, 'S'), 0);
}

TEST_F(PictureTest, CharacterTestOverTypesAndTemplates) {
  struct Case {
    uint8_t type;
    int width;
    const char* picture;
    int pos;
    char typed;
    int want;  // placed character, -1 refused
  };
  // In a template 9 takes digits and blanks, while # takes minus and point but not plus. A and a
  // both turn letters into capitals, beyond ASCII too: 0x81 becomes 0x9A. L takes t as typed; Y
  // turns y into a capital and refuses t. Without a picture the type decides: minus is for signed
  // types, the point for reals.
  const Case cases[] = {
      {kGetString, 5, "", 0, 'a', 'a'},
      {kGetString, 5, "@!", 0, 'a', 'A'},
      {kGetString, 5, "@! AAA", 2, 'b', 'B'},
      {kGetString, 5, "@! AAA", 1, '7', -1},
      {kGetString, 5, "99999", 0, '5', '5'},
      {kGetString, 5, "99999", 0, ' ', ' '},
      {kGetString, 5, "99999", 0, 'x', -1},
      {kGetString, 5, "#####", 0, '-', '-'},
      {kGetString, 5, "#####", 0, '.', '.'},
      {kGetString, 5, "#####", 0, '+', -1},
      {kGetString, 5, "aaaaa", 0, 'q', 'Q'},
      {kGetString, 5, "AAAAA", 0, static_cast<char>(0x81), 0x9A},
      {kGetString, 5, "AAAAA", 0, static_cast<char>(0xA8), -1},
      {kGetString, 5, "LLLLL", 0, 't', 't'},
      {kGetString, 5, "LLLLL", 0, 'x', -1},
      {kGetString, 5, "YYYYY", 0, 'y', 'Y'},
      {kGetString, 5, "YYYYY", 0, 't', -1},
      {kGetString, 5, "XXXXX", 0, '~', '~'},
      {kGetString, 5, "xxxxx", 0, 'q', 'q'},
      {kGetString, 5, "99/99", 2, '1', -1},  // a literal is never typed over
      {kGetString, 5, "@9", 0, 'z', -1},
      {kGetString, 5, "@A", 0, 'z', 'Z'},
      {kGetByte, 3, "", 0, '-', -1},
      {kGetByte, 3, "", 0, '4', '4'},
      {kGetWord, 5, "", 0, 'a', -1},
      {kGetInteger, 6, "", 0, '-', '-'},
      {kGetInteger, 6, "", 0, '.', -1},
      {kGetSignedByte, 3, "", 0, '-', '-'},
      {kGetLong, 11, "", 0, '+', -1},
      {kGetReal, 9, "", 0, '.', '.'},
      {kGetReal, 9, "", 0, 'e', -1},
      {kGetLogical, 1, "", 0, 'f', 'f'},
      {kGetLogical, 1, "", 0, 'q', -1},
      {kGetChar, 1, "", 0, '%', '%'},
      {kGetDisplay, 4, "", 0, 'a', -1},
      {kGetDate, 8, "", 0, '1', '1'},
      {kGetDate, 8, "", 0, 'a', -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " picture '" << c.picture
                                    << "' pos " << c.pos << " char " << int(uint8_t(c.typed)));
    var_ = {};
    GetEntry& g = Place(c.type, c.width, c.type == kGetReal ? 2 : 0, c.picture);
    int want = c.want < 0 ? -1 : static_cast<uint8_t>(c.want & 0xFF);
    // The unsigned cast keeps 0x81 and 0xA8 from arriving as negative numbers where char is
    // signed.
    EXPECT_EQ(CharTest(g, c.pos, static_cast<uint8_t>(c.typed)), want);
  }
}

TEST_F(PictureTest, PictureShapesTheField) {
  GetEntry& a = Place(kGetString, 5, 0, "@!");
  EXPECT_EQ(a.tmpl, "!!!!!");
  EXPECT_EQ(a.function_code, '!');
  EXPECT_EQ(a.EditWidth(), 5);
  // A template after the code decides the edited width, 3 here. It may also exceed the width given
  // to SayGet, as the 14 columns below do, and width itself stays 5.
  GetEntry& b = Place(kGetString, 5, 0, "@! AAA");
  EXPECT_EQ(b.tmpl, "AAA");
  EXPECT_EQ(b.EditWidth(), 3);
  GetEntry& c = Place(kGetString, 5, 0, "(999) 999-9999");
  EXPECT_EQ(c.EditWidth(), 14);
  EXPECT_EQ(c.width, 5);
  GetEntry& r = Place(kGetString, 5, 0, "@r");
  EXPECT_TRUE(r.required);
  GetEntry& k = Place(kGetString, 5, 0, "@k");  // lower case: no clear-on-type effect
  EXPECT_EQ(k.function_code, 'k');
  EXPECT_FALSE(k.has_template);
  // For a choice list the code becomes a capital M, the blank after BOTH is dropped and a closing
  // semicolon is added. The blank after 3.5" stays, because it belongs to that choice. The edited
  // width is still the 5 given to SayGet.
  GetEntry& m = Place(kGetString, 5, 0, "@m 5.25\";3.5\" ;BOTH ");
  EXPECT_EQ(m.function_code, 'M');
  EXPECT_EQ(m.tmpl, "5.25\";3.5\" ;BOTH;");
  EXPECT_EQ(m.EditWidth(), 5);
  // For a time the picture h is no template: it sets decimals to 1 and the built-in 99:99 stays.
  GetEntry& t = Place(kGetTime, 5, 0, "h");
  EXPECT_EQ(t.decimals, 1);
  EXPECT_EQ(t.tmpl, "99:99");
  GetEntry& d = Place(kGetDate, 0, 0, "@!");
  EXPECT_EQ(d.tmpl, "99/99/99");
  GetEntry& memo = Place(kGetMemo, 0, 0, "SHOW");
  EXPECT_EQ(memo.tmpl, "SHOW");
  EXPECT_EQ(memo.EditWidth(), 4);
  // A template longer than the screen row wraps, but never past the field limit.
  GetEntry& wide = Place(kGetString, 5, 0, std::string(300, 'X'));
  EXPECT_LE(wide.last_col, kMaxFieldColumn);
}

TEST_F(PictureTest, StoreBackByType) {
  struct Case {
    uint8_t type;
    int width, decimals;
    const char* edit;
    double want;  // numeric result, ignored for texts
    const char* want_text;
  };
  // Numbers out of range go to the nearest limit, such as -500 to -128 in a signed byte, except in
  // a word, where 65537 wraps to 65537 - 65536 = 1. Texts are padded or cut to the width; with
  // decimals 1 the blanks at both ends are removed instead, so the variable holds just "ab".
  const Case cases[] = {
      {kGetByte, 3, 0, "300", 255, ""},          {kGetByte, 3, 0, " 42", 42, ""},
      {kGetSignedByte, 4, 0, "-500", -128, ""},  {kGetWord, 5, 0, "65537", 1, ""},
      {kGetInteger, 6, 0, "-40000", -32768, ""}, {kGetLong, 11, 0, "  123456789", 123456789, ""},
      {kGetReal, 9, 2, "    12.50", 12.5, ""},   {kGetReal, 9, 2, "   -3.25 ", -3.25, ""},
      {kGetString, 5, 0, "ab", 0, "ab   "},      {kGetString, 5, 1, " ab  ", 0, "ab"},
      {kGetString, 5, 0, "abcdefg", 0, "abcde"}, {kGetPassword, 4, 0, "pw", 0, "pw  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " edit '" << c.edit << "'");
    var_ = {};
    GetEntry& g = Place(c.type, c.width, c.decimals);
    StoreBack(g, c.edit);
    switch (c.type) {
      case kGetByte:
        EXPECT_EQ(Get<uint8_t>(), c.want);
        break;
      case kGetSignedByte:
        EXPECT_EQ(Get<int8_t>(), c.want);
        break;
      case kGetWord:
        EXPECT_EQ(Get<uint16_t>(), c.want);
        break;
      case kGetInteger:
        EXPECT_EQ(Get<int16_t>(), c.want);
        break;
      case kGetLong:
        EXPECT_EQ(Get<int32_t>(), c.want);
        break;
      case kGetReal:
        EXPECT_DOUBLE_EQ(Get<double>(), c.want);
        break;
      default:
        EXPECT_EQ(String(), c.want_text);
        break;
    }
  }
  // Logical: an unknown letter leaves the variable alone.
  GetEntry& l = Place(kGetLogical, 0, 0);
  // The variable starts at 1, so an unknown letter stored as false would show.
  Set<uint8_t>(1);
  StoreBack(l, "x");
  EXPECT_EQ(Get<uint8_t>(), 1);
  StoreBack(l, "f");
  EXPECT_EQ(Get<uint8_t>(), 0);
  StoreBack(l, "t");
  EXPECT_EQ(Get<uint8_t>(), 1);
  // Display text and memo store nothing.
  Set<int32_t>(77);
  StoreBack(Place(kGetMemo, 0, 0), "MEMO");
  EXPECT_EQ(Get<int32_t>(), 77);
}

TEST_F(PictureTest, StoreBackNeverWritesPastASmallBuffer) {
  uint8_t buf[5] = {0, 'z', 'z', 'z', 'z'};
  uint8_t guard[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // Both members are byte arrays, so g follows b directly and a write past the fourth byte lands
  // in the guard.
  struct {
    uint8_t b[4];
    uint8_t g[4];
  } mem;
  std::memcpy(mem.b, buf, 4);
  std::memcpy(mem.g, guard, 4);
  // Filled by hand without SayGet, to set a width of 20 against a variable of 4 bytes: a length
  // byte and three characters. The 20 edited characters must shrink to "abc" with length 3.
  GetEntry g;
  g.type = kGetString;
  g.width = 20;  // wider than the variable
  g.target = GetVar(mem.b, 4);
  StoreBack(g, "abcdefghijklmnopqrst");
  EXPECT_EQ(mem.b[0], 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(mem.b + 1), 3), "abc");
  EXPECT_EQ(std::memcmp(mem.g, guard, 4), 0);
}

TEST_F(PictureTest, EditTextUsesTheEditedColumns) {
  Set<int32_t>(1234567);
  EXPECT_EQ(EditText(Place(kGetLong, 5, 0)), "*****");
  Set<double>(123456.0);
  // The decimal point of the template stays; only the digit places turn into stars.
  EXPECT_EQ(EditText(Place(kGetReal, 6, 2)), "***.**");
  SetString("abcdefgh");
  // The edited text is as wide as the template, 3 columns. Letters already stored stay lower case;
  // CharTest makes capitals as they are typed.
  EXPECT_EQ(EditText(Place(kGetString, 8, 0, "@! AAA")), "abc");
  SetString("ab");
  // The text fills the open places from the left, around the literals, even when it is not digits.
  // Places left over are blank.
  EXPECT_EQ(EditText(Place(kGetString, 2, 0, "99/99/9999")), "ab/  /    ");
  SetString("ab cd");
  EXPECT_EQ(EditText(Place(kGetPassword, 5, 0)), "ab cd");  // the real text is edited
}

TEST_F(PictureTest, DateCheckOverFormatsAndCentury) {
  struct Case {
    int format;
    bool century;
    const char* in;
    bool valid;
    const char* out;
  };
  pc::DateTime now = pc::Now();  // the headless clock: 2026
  // An empty year is taken from the clock, so the expected 26 and 2026 hold only if it says 2026.
  ASSERT_EQ(now.year, 2026);
  // Blanks before a digit in day and month become zeros. A date that is all blank is valid. An
  // empty year becomes the current one; with century on, 95 and two blanks take the current
  // century and give 2095, while three digits are refused. 1900 has no February 29, but 2000 has.
  // Format 7 rewrites slashes to points even in a date it refuses.
  const Case cases[] = {
      {0, false, "12/31/95", true, "12/31/95"},     {0, false, " 1/ 5/95", true, "01/05/95"},
      {0, false, "02/29/96", true, "02/29/96"},     {0, false, "02/29/97", false, "02/29/97"},
      {0, false, "13/01/95", false, "13/01/95"},    {0, false, "04/31/95", false, "04/31/95"},
      {0, false, "02/30/96", false, "02/30/96"},    {0, false, "00/10/95", false, "00/10/95"},
      {0, false, "  /  /  ", true, "  /  /  "},     {0, false, "03/04/  ", true, "03/04/26"},
      {0, true, "02/29/1900", false, "02/29/1900"}, {0, true, "02/29/2000", true, "02/29/2000"},
      {0, true, "03/04/    ", true, "03/04/2026"},  {0, true, "03/04/95  ", true, "03/04/2095"},
      {0, true, "03/04/195 ", false, "03/04/195 "}, {0, true, "  /  /    ", true, "  /  /    "},
      {1, true, "2000.02.29", true, "2000.02.29"},  {1, true, "1900.02.29", false, "1900.02.29"},
      {1, false, "95.12.31", true, "95.12.31"},     {2, false, "31/12/95", true, "31/12/95"},
      {2, false, "12/31/95", false, "12/31/95"},    {3, false, "29-02-96", true, "29-02-96"},
      {3, true, "29-02-1997", false, "29-02-1997"}, {4, true, "31.01.2024", true, "31.01.2024"},
      {5, false, " 1. 2.03", true, "01.02.03"},     {6, true, "30.06.2021", true, "30.06.2021"},
      {7, false, "31/06/21", false, "31.06.21"},    {7, false, "15/06/21", true, "15.06.21"},
      {8, true, "  .  .    ", true, "  .  .    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "format " << c.format << " century " << c.century << " '" << c.in << "'");
    CountrySettings cs = CountryFor(1);
    cs.date_format = static_cast<uint8_t>(c.format);
    SetCountry(cs);
    if (c.century)
      CenturyOn();
    else
      CenturyOff();
    // DateCheck corrects the string in place, so it needs a copy, and the result is compared for
    // refused dates too.
    std::string e = c.in;
    EXPECT_EQ(DateCheck(e), c.valid);
    EXPECT_EQ(e, c.out);
  }
}

TEST_F(PictureTest, TimeCheckAndValues) {
  struct Case {
    const char* in;
    bool hours;
    bool valid;
    const char* out;
  };
  // A blank becomes a zero where it stands, so 1 and a blank read as 10, not 01. With two groups,
  // hours lets the first be 75, but 60 in the second is refused. With three groups 99 passes in
  // the first, while 60 and 61 are refused in the others.
  const Case cases[] = {
      {"1 :5 ", false, true, "10:50"},        {"75:10", false, false, "75:10"},
      {"75:10", true, true, "75:10"},         {"10:60", true, false, "10:60"},
      {"99:59:59", false, true, "99:59:59"},  {"12:60:00", false, false, "12:60:00"},
      {"12:00:61", false, false, "12:00:61"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string e = c.in;
    EXPECT_EQ(TimeCheck(e, c.hours), c.valid);
    EXPECT_EQ(e, c.out);
  }
  EXPECT_DOUBLE_EQ(TimeValue("12:34:56"), 123456);
  CenturyOn();
  EXPECT_DOUBLE_EQ(DateValue("12/31/1995"), 19951231);
  CountrySettings cs = CountryFor(44);
  SetCountry(cs);
  // Country 44 puts the day first, yet the value is the same 19951231: year, month, day, whatever
  // the order on screen. Without century the year has two digits, giving 951231.
  EXPECT_DOUBLE_EQ(DateValue("31/12/1995"), 19951231);
  CenturyOff();
  EXPECT_DOUBLE_EQ(DateValue("31/12/95"), 951231);
}

TEST_F(PictureTest, ChoiceListsStepAndWrap) {
  const std::string yes_no = "NO;YES;";
  // NextChoice starts from the text when the fourth argument is true and from choice when it is
  // false, and it updates choice. That is why the two equal calls with an empty text below give
  // BOTH and then wrap to 5.25".
  int choice = 0;
  EXPECT_EQ(NextChoice(yes_no, "YES", choice, true, 3), "NO ");
  EXPECT_EQ(NextChoice(yes_no, "NO ", choice, false, 3), "YES");
  EXPECT_EQ(NextChoice(yes_no, "???", choice, true, 3), "NO ");  // not a choice: first
  const std::string disks = "5.25\";3.5\" ;BOTH;";
  // A semicolon ends a choice rather than separating two, so the last one adds no empty entry.
  ASSERT_EQ(Choices(disks), (std::vector<std::string>{"5.25\"", "3.5\" ", "BOTH"}));
  EXPECT_EQ(NextChoice(disks, "5.25\"", choice, true, 5), "3.5\" ");
  EXPECT_EQ(NextChoice(disks, "", choice, false, 5), "BOTH ");
  EXPECT_EQ(NextChoice(disks, "", choice, false, 5), "5.25\"");
  // An empty list returns the current text, padded to the width.
  EXPECT_EQ(NextChoice("", "ab", choice, true, 3), "ab ");
}

}  // namespace
}  // namespace qv::test
