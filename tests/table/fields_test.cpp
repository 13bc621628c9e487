/*
 * Checks the conversions between the raw text record of a table and its native buffer, in both
 * directions, and the functions that describe the fields of the current table. The conversion
 * tests build a table in memory, convert a record and compare the result. Small case tables give
 * worked values; the larger tests feed seeded random or awkward input to WriteNative and
 * ReadNative and compare with the Reference functions, which redo the conversions through strings
 * and standard library calls. Country, century display and current century are shared state that
 * outlives a call, so tests that depend on them set them before converting.
 */
#include "table/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "table/country.h"
#include "table/dates.h"
#include "table/work_areas.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

using test::TableTest;

// A one-field table in memory (no file): the conversions need only the descriptors.
DbfTable OneField(char type, int len, int dec = 0) {
  DbfTable t;
  // The offset is 1 because byte 0 of a raw record is the deletion mark; record_length counts that
  // byte too, so a field of 8 makes a record of 9.
  t.fields.push_back({"F", type, static_cast<uint8_t>(len), static_cast<uint8_t>(dec), 1});
  t.field_count = 1;
  t.record_length = static_cast<uint16_t>(1 + len);
  t.raw_record.assign(t.record_length, ' ');
  return t;
}

using Value = std::variant<std::string, int32_t, double, bool>;

// Reads the slot of the first field back as the type the buffer holds for it, so a comparison of
// variants also fails when the type differs. The caller passes the address of the slot, not of the
// buffer, whose byte 0 is the deletion flag.
Value SlotValue(const DbfTable& t, const uint8_t* slot) {
  const FieldDescriptor& f = t.fields[0];
  switch (f.type) {
    case 'C':
      return SlotText(slot, f.length);
    case 'D':
      // A date slot has room for two characters more than the stored date: 19951231 is 8 digits,
      // 12/31/1995 is 10 characters.
      return SlotText(slot, f.length + 2);
    case 'L':
      return slot[0] != 0;
    default:
      if (NativeSlotSize(f) == 8) {
        double d;
        std::memcpy(&d, slot, 8);
        return d;
      }
      int32_t i;
      std::memcpy(&i, slot, 4);
      return i;
  }
}

// The counterpart of SlotValue. The alternative held by v, not the field type, decides how many
// bytes a number takes, so a case must give int32_t for a 4-byte slot and double for an 8-byte
// one; a double in a 4-byte slot would write past it.
void SetSlot(const DbfTable& t, uint8_t* slot, const Value& v) {
  const FieldDescriptor& f = t.fields[0];
  if (auto s = std::get_if<std::string>(&v)) {
    SetSlotText(slot, f.type == 'D' ? f.length + 2 : f.length, *s);
  } else if (auto i = std::get_if<int32_t>(&v)) {
    std::memcpy(slot, i, 4);
  } else if (auto d = std::get_if<double>(&v)) {
    std::memcpy(slot, d, 8);
  } else {
    slot[0] = std::get<bool>(v) ? 1 : 0;
  }
}

struct FieldSpecForTest {
  char type;
  int length, decimals;
};

// The descriptors of `specs` one after the other, a blank raw record.
void FillFields(DbfTable& t, const std::vector<FieldSpecForTest>& specs) {
  // Offsets start at 1, after the deletion mark, and t.fields is expected to be empty, since
  // descriptors are appended while offsets start over. A field of length 0 does not advance the
  // offset, so it shares its offset with the field after it.
  int offset = 1;
  for (const FieldSpecForTest& f : specs) {
    t.fields.push_back({"F", f.type, static_cast<uint8_t>(f.length),
                        static_cast<uint8_t>(f.decimals), static_cast<uint16_t>(offset)});
    offset += f.length;
  }
  t.field_count = static_cast<uint8_t>(t.fields.size());
  t.record_length = static_cast<uint16_t>(offset);
  t.raw_record.assign(t.record_length, ' ');
}

// Settings that change how dates are shown and stored. The defaults let a case name just what
// differs: {44} changes the country alone, {1, true} shows the century.
struct Setting {
  int country = 1;
  bool century = false;
  int current_century = 2000;
};

// The three settings stay in force after the call, so a loop over cases applies them anew for each
// case rather than relying on what the last one left.
void Apply(const Setting& s) {
  SetCountry(CountryFor(s.country));
  s.century ? CenturyOn() : CenturyOff();
  SetCurrentCentury(s.current_century);
}

class FieldsTest : public TableTest {};

// Blank numbers read as 0, text after the digits is ignored and 99999999999 is held at the largest
// int32_t. A blank date keeps its separators, and its width follows the century setting: 8
// characters without, 10 with.
TEST_F(FieldsTest, RawRecordToBuffer) {
  struct Case {
    char type;
    int len, dec;
    std::string raw;
    Value value;
    Setting setting{};
  } cases[] = {
      {'C', 10, 0, "ABC       ", std::string("ABC       ")},
      {'D', 8, 0, "19951231", std::string("12/31/95")},
      {'D', 8, 0, "19951231", std::string("12/31/1995"), {1, true}},
      {'D', 8, 0, "19951231", std::string("31/12/95"), {44}},
      {'D', 8, 0, "19951231", std::string("31-12-95"), {39}},
      {'D', 8, 0, "19951231", std::string("31.12.1995"), {49, true}},
      {'D', 8, 0, "        ", std::string("  /  /  ")},
      {'D', 8, 0, "        ", std::string("  /  /    "), {44, true}},
      {'D', 8, 0, "        ", std::string("  -  -  "), {39}},
      {'D', 8, 0, "        ", std::string("  .  .    "), {2, true}},
      {'N', 5, 0, "   42", int32_t{42}},
      {'N', 5, 0, "  -7 ", int32_t{-7}},
      {'N', 5, 0, "     ", int32_t{0}},
      {'N', 5, 0, "12abc", int32_t{12}},
      {'N', 5, 0, "abc  ", int32_t{0}},
      {'N', 12, 0, " 99999999999", int32_t{2147483647}},
      {'N', 8, 2, "   3.14 ", 3.14},
      {'N', 8, 2, "        ", 0.0},
      {'F', 6, 1, "  -1.5", -1.5},
      {'L', 1, 0, "T", true},
      {'L', 1, 0, "t", true},
      {'L', 1, 0, "Y", true},
      {'L', 1, 0, "y", true},
      {'L', 1, 0, "F", false},
      {'L', 1, 0, "?", false},
      {'M', 10, 0, "        17", int32_t{17}},
      {'M', 10, 0, "          ", int32_t{0}},
  };
  for (const Case& c : cases) {
    Apply(c.setting);
    DbfTable t = OneField(c.type, c.len, c.dec);
    std::copy(c.raw.begin(), c.raw.end(), t.raw_record.begin() + 1);
    t.raw_record[0] = '*';
    // The buffer starts as 0xEE so that a byte ReadNative fails to write cannot pass for a zero or
    // a blank.
    std::vector<uint8_t> buf(static_cast<size_t>(NativeRecordSize(t)), 0xEE);
    ReadNative(t, buf.data());
    EXPECT_EQ(buf[0], 1) << c.raw;
    EXPECT_EQ(SlotValue(t, buf.data() + 1), c.value) << c.type << " [" << c.raw << "]";
  }
}

// Numbers with decimals read as the double nearest to their text, bit for bit as the
// C library's correctly rounded conversion gives it: short plain decimals, the most
// digits a plain decimal can hold exactly and one more, signs, a negative zero, and
// texts that only start with a number.
TEST_F(FieldsTest, RealFieldsReadAsTheNearestDouble) {
  // 9007199254740993 is 2 to the 53rd plus 1, which no double holds, so it must read as
  // 9007199254740992. The 15 digits of 999999999999999 are still exact.
  const char* texts[] = {"0.1",
                         "0.3",
                         "3.14",
                         "-1.5",
                         "-0.00",
                         ".5",
                         "-.25",
                         "7.",
                         "+2.5",
                         "499.99",
                         "123456789.012345",
                         "999999999999999",
                         "1234567890.123456",
                         "9007199254740993",
                         "0.000000000000001",
                         "1e3",
                         "12.3x",
                         "1.2.3"};
  for (const char* text : texts) {
    DbfTable t = OneField('N', 20, 6);
    const std::string raw(text);
    std::copy(raw.begin(), raw.end(), t.raw_record.begin() + 1);
    std::vector<uint8_t> buf(static_cast<size_t>(NativeRecordSize(t)), 0xEE);
    ReadNative(t, buf.data());
    double got = 0;
    std::memcpy(&got, buf.data() + 1, sizeof got);
    const double want = std::strtod(text[0] == '+' ? text + 1 : text, nullptr);
    // The bits are compared because == would accept 0.0 for the negative zero of -0.00.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text << ": " << got << " vs " << want;
  }
}

// A year of two digits takes its century from the setting, so 12/31/95 is stored as 1995 or 2095.
// A number that does not fit is replaced by asterisks: 123456.7 with two decimals needs 9
// characters in a field of 8. -0.001 rounds to zero and loses its sign.
TEST_F(FieldsTest, BufferToRawRecord) {
  struct Case {
    char type;
    int len, dec;
    Value value;
    std::string raw;
    Setting setting{};
  } cases[] = {
      {'C', 10, 0, std::string("ABC"), "ABC       "},
      {'C', 3, 0, std::string("ABC"), "ABC"},
      {'D', 8, 0, std::string("12/31/95"), "19951231", {1, false, 1900}},
      {'D', 8, 0, std::string("12/31/95"), "20951231", {1, false, 2000}},
      {'D', 8, 0, std::string("31/12/1995"), "19951231", {44, true}},
      {'D', 8, 0, std::string("31.12.95"), "20951231", {49}},
      {'D', 8, 0, std::string(""), "        "},
      {'D', 8, 0, std::string("  .  .  "), "        "},
      {'D', 8, 0, std::string("  /  /    "), "        ", {1, true}},
      {'D', 8, 0, std::string("  -  -  "), "        ", {39}},
      {'N', 5, 0, int32_t{42}, "   42"},
      {'N', 5, 0, int32_t{-1234}, "-1234"},
      {'N', 5, 0, int32_t{123456}, "*****"},
      {'N', 5, 0, int32_t{-12345}, "*****"},
      {'N', 8, 2, 3.14159, "    3.14"},
      {'N', 8, 2, 12345.678, "12345.68"},
      {'N', 8, 2, 123456.7, "********"},
      {'N', 8, 2, -0.001, "    0.00"},
      {'F', 6, 1, -1.5, "  -1.5"},
      {'L', 1, 0, true, "T"},
      {'L', 1, 0, false, "F"},
      {'M', 10, 0, int32_t{17}, "        17"},
      {'M', 10, 0, int32_t{0}, "          "},  // no memo: blanks, as other readers expect
  };
  for (const Case& c : cases) {
    Apply(c.setting);
    DbfTable t = OneField(c.type, c.len, c.dec);
    std::vector<uint8_t> buf(static_cast<size_t>(NativeRecordSize(t)), 0);
    SetSlot(t, buf.data() + 1, c.value);
    WriteNative(t, buf.data());
    EXPECT_EQ(std::string(t.raw_record.begin() + 1, t.raw_record.end()), c.raw) << c.type << c.len;
    EXPECT_EQ(t.raw_record[0], ' ');
  }
}

TEST_F(FieldsTest, LengthByteBeyondTheSlotIsCutToTheField) {
  DbfTable t = OneField('C', 3);
  // The length byte claims 200 characters but the slot has room for 3. Just those three are taken,
  // so nothing is read past the end of buf.
  uint8_t buf[5] = {0, 200, 'X', 'Y', 'Z'};
  WriteNative(t, buf);
  EXPECT_EQ(std::string(t.raw_record.begin(), t.raw_record.end()), " XYZ");
}

// ---- the conversions of WriteNative against the ones it had before ----

// The number text as WriteNative wrote it before: to_chars with the decimals, no "-" on a
// number that rounds to zero, right-justified, asterisks when it does not fit.
std::string ReferenceReal(double v, int decimals, int len) {
  char out[400];
  // One more than the array can hold, and longer than a field can be, as its length fits in a
  // byte. If v is not finite or to_chars fails, n keeps this value and the asterisk branch is
  // taken, so out is not read uninitialised.
  int n = static_cast<int>(sizeof out) + 1;
  if (std::isfinite(v)) {
    // -0.0 compares equal to 0, so this gives it a positive sign.
    if (v == 0) v = 0;
    auto r = std::to_chars(out, out + sizeof out, v, std::chars_format::fixed, decimals);
    if (r.ec == std::errc()) {
      n = static_cast<int>(r.ptr - out);
      // -0.001 with two decimals gives -0.00: after the sign there are just zeros and the point,
      // so the sign is shifted out and n drops from 5 to 4. -0.01 has a digit other than 0 and
      // keeps its sign.
      bool zero = out[0] == '-';
      for (int i = 1; i < n && zero; ++i) zero = out[i] == '0' || out[i] == '.';
      if (zero) std::memmove(out, out + 1, static_cast<size_t>(--n));
    }
  }
  if (n > len) return std::string(static_cast<size_t>(len), '*');
  return std::string(static_cast<size_t>(len - n), ' ') + std::string(out, static_cast<size_t>(n));
}

// The stored date as WriteNative made it before, through the strings of SplitDate.
std::string ReferenceStored(const std::string& text, int len) {
  std::string y, m, d;
  std::string stored;
  if (SplitDate(text, y, m, d)) {
    // With the century hidden the year has two digits and gets the century in front, two digits at
    // least: 900 gives 09. For -100 the prefix is -01, so 12/31/95 becomes -01951231, cut to
    // -0195123 below. Dividing before std::abs keeps the smallest int from overflowing.
    if (!CenturyShown()) {
      std::string c = std::to_string(std::abs(CurrentCentury() / 100));
      if (c.size() < 2) c.insert(0, 2 - c.size(), '0');
      if (CurrentCentury() / 100 < 0) c.insert(0, 1, '-');
      y = c + y;
    }
    stored = y + m + d;
  }
  stored.resize(std::min<size_t>(stored.size(), 8));
  // A field narrower than 8 cuts the date further and a wider one is filled with blanks, so
  // 19951231 becomes 199 in a field of 3.
  stored.resize(std::min<size_t>(stored.size(), static_cast<size_t>(len)));
  return stored + std::string(static_cast<size_t>(len) - stored.size(), ' ');
}

TEST_F(FieldsTest, NumbersAreWrittenAsBeforeForEveryValue) {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                -0.5,
                                0.125,
                                -0.125,
                                0.005,
                                -0.005,
                                1.005,
                                2.675,
                                1e-320,
                                -1e-320,
                                5e-324,
                                1e15,
                                -1e15,
                                9.995,
                                123.456,
                                -99.999,
                                1e22,
                                1e300,
                                -1e300,
                                4503599627370496.0,
                                9007199254740993.0,
                                0.045,
                                0.055,
                                1234567.891};
  values.push_back(std::numeric_limits<double>::infinity());
  values.push_back(-std::numeric_limits<double>::infinity());
  values.push_back(std::numeric_limits<double>::quiet_NaN());
  values.push_back(std::numeric_limits<double>::max());
  values.push_back(std::numeric_limits<double>::denorm_min());
  // Cents and their neighbours one step of the double away (ties and near-ties), and
  // random values of every size.
  for (int64_t c = -20000; c <= 20000; c += 7) {
    // c = 7 gives 0.0075, half way between 0.007 and 0.008 when three decimals are written. A
    // double can seldom hold such a value exactly, so the neighbours on both sides are tried too.
    const double v = static_cast<double>(c) / 1000.0 + 0.0005;
    values.push_back(v);
    values.push_back(std::nextafter(v, 1e300));
    values.push_back(std::nextafter(v, -1e300));
    values.push_back(static_cast<double>(c) / 100.0);
  }
  // A fixed seed makes a failing value come back on the next run with the same C library.
  std::srand(24);
  for (int i = 0; i < 20000; ++i) {
    const double unit = static_cast<double>(std::rand()) / RAND_MAX - 0.5;
    values.push_back(unit * std::pow(10.0, std::rand() % 36 - 18));
  }
  int compared = 0;
  for (int len : {4, 10, 20}) {
    // dec stays below len and at most 18, which gives 3, 9 and 18 choices for the three lengths.
    // With the 42891 values that makes 1286730 comparisons, so the floor of 1000000 at the end
    // notices when a large part of the loops is lost.
    for (int dec = 1; dec <= 18 && dec < len; ++dec) {
      DbfTable t = OneField('N', len, dec);
      uint8_t buf[1 + sizeof(double)] = {};
      for (double v : values) {
        std::memcpy(buf + 1, &v, sizeof v);
        WriteNative(t, buf);
        ASSERT_EQ(std::string(t.raw_record.begin() + 1, t.raw_record.end()),
                  ReferenceReal(v, dec, len))
            << std::hexfloat << v << " with " << dec << " decimals in " << len;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 1000000);
}

// Whole numbers (N without decimals, memo blocks) are written as to_chars writes them,
// right-justified, asterisks when wider than the field; a memo block 0 as blanks.
TEST_F(FieldsTest, WholeNumbersAreWrittenAsBeforeForEveryValue) {
  std::vector<int32_t> values = {0,
                                 1,
                                 -1,
                                 9,
                                 10,
                                 -9,
                                 -10,
                                 99,
                                 100,
                                 999999999,
                                 1000000000,
                                 std::numeric_limits<int32_t>::max(),
                                 std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::min() + 1};
  std::srand(7);
  for (int i = 0; i < 2000; ++i) {
    // std::rand may give as little as 15 bits, so the multiplication spreads them over 32; it is
    // done unsigned, where wrapping is defined. The shift by 0 to 31 bits then varies the number
    // of digits.
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(std::rand()) * 2654435761u);
    values.push_back(v >> (std::rand() % 32));
  }
  int compared = 0;
  for (char type : {'N', 'M'}) {
    // Lengths 10 and 11 lie around the widest values: 2147483647 has 10 characters and fits both,
    // -2147483648 has 11 and becomes asterisks in 10. Length 0 expects an empty text.
    for (int len : {0, 1, 2, 3, 5, 10, 11, 12, 20}) {
      DbfTable t = OneField(type, len);
      uint8_t buf[1 + sizeof(int32_t)] = {};
      for (int32_t v : values) {
        std::memcpy(buf + 1, &v, sizeof v);
        WriteNative(t, buf);
        char text[16];
        const auto r = std::to_chars(text, text + sizeof text, v);
        const size_t n = static_cast<size_t>(r.ptr - text);
        std::string want =
            n > static_cast<size_t>(len)
                ? std::string(static_cast<size_t>(len), '*')
                : std::string(static_cast<size_t>(len) - n, ' ') + std::string(text, n);
        if (type == 'M' && v == 0) want = std::string(static_cast<size_t>(len), ' ');
        ASSERT_EQ(std::string(t.raw_record.begin() + 1, t.raw_record.end()), want)
            << type << " " << v << " in " << len;
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, static_cast<int>(2 * 9 * values.size()));
}

TEST_F(FieldsTest, DatesAreStoredAsBeforeForEveryText) {
  const std::vector<std::string> texts = {"",
                                          "  /  /  ",
                                          "  /  /    ",
                                          "  .  .  ",
                                          "--",
                                          " ",
                                          "12/31/95",
                                          "12/31/1995",
                                          "31/12/95",
                                          "31.12.1995",
                                          "1/2/3",
                                          "12/31",
                                          "12",
                                          "1",
                                          "ab/cd/ef",
                                          "12/31/95xx",
                                          "  /31/95",
                                          "12/  /  ",
                                          "00/00/00",
                                          "99/99/9999",
                                          "12-31-95",
                                          "12.31.1995",
                                          "/1/",
                                          "1234567890",
                                          std::string("12/31/\0\0", 8),
                                          "\xff\xfe/01/02"};
  int compared = 0;
  for (int format : {0, 2, 3, 4}) {
    CountrySettings c = CountryFor(1);
    c.date_format = static_cast<uint8_t>(format);
    SetCountry(c);
    for (bool century : {false, true}) {
      if (century)
        CenturyOn();
      else
        CenturyOff();
      for (int current : {2000, 1900, 0, 900, -100, 2100, std::numeric_limits<int>::min(),
                          std::numeric_limits<int>::max()}) {
        SetCurrentCentury(current);
        for (int len : {8, 3, 10}) {
          DbfTable t = OneField('D', len);
          // One flag byte, one length byte and len + 2 characters of text make len + 4.
          std::vector<uint8_t> buf(static_cast<size_t>(len) + 4, 0);
          for (const std::string& text : texts) {
            // The length byte runs from 0 to two more than the text, so it cuts the text, matches
            // it, and takes in zero bytes after it. For 12/31/95 that is 0 to 10.
            for (int shown = 0; shown <= static_cast<int>(text.size()) + 2; ++shown) {
              // The length byte says how much of the slot is the text (cut to len + 2).
              const int fits = std::min<int>(static_cast<int>(text.size()), len + 2);
              std::fill(buf.begin(), buf.end(), 0);
              std::memcpy(buf.data() + 2, text.data(), static_cast<size_t>(fits));
              buf[1] = static_cast<uint8_t>(shown);
              WriteNative(t, buf.data());
              const std::string slot_text = SlotText(buf.data() + 1, len + 2);
              ASSERT_EQ(std::string(t.raw_record.begin() + 1, t.raw_record.end()),
                        ReferenceStored(slot_text, len))
                  << "\"" << slot_text << "\" format " << format << " century " << century << " "
                  << current << " in " << len;
              ++compared;
            }
          }
        }
      }
    }
  }
  // Puts back the settings the loops changed. A failed ASSERT leaves the test before this point.
  CenturyOff();
  SetCurrentCentury(2000);
  SetCountry(CountryFor(1));
  EXPECT_GT(compared, 10000);
}

// SettleNative leaves the buffer as ReadNative of the raw record WriteNative made from it,
// byte for byte, for random buffers: random bytes in every slot (texts, length bytes,
// date texts, the bits of the numbers) mixed with numbers of every size near the places
// where rounding and width change what reads back, under each date layout and century.
TEST_F(FieldsTest, SettlingGivesWhatReadingTheWrittenRecordGives) {
  DbfTable t;
  const std::vector<FieldSpecForTest> specs = {
      {'C', 4, 0},  {'C', 0, 0},  {'D', 8, 0},  {'D', 3, 0},  {'D', 0, 0},
      {'N', 5, 0},  {'N', 9, 2},  {'N', 20, 3}, {'N', 4, 1},  {'N', 20, 17},
      {'F', 12, 5}, {'N', 1, 0},  {'N', 0, 0},  {'N', 0, 2},  {'L', 1, 0},
      {'L', 0, 0},  {'M', 10, 0}, {'M', 2, 0},  {'N', 11, 0}, {'F', 19, 15}};
  FillFields(t, specs);
  const size_t size = static_cast<size_t>(NativeRecordSize(t));
  std::srand(2024);
  // About half the draws are changed: 12.34 becomes about 12.345, a tie at two decimals, or the
  // value moves by one step, or it is replaced by one with three decimals between -100 and 99.999.
  // The rest keep their random size.
  auto random_real = [] {
    const double unit = static_cast<double>(std::rand()) / RAND_MAX - 0.5;
    double v = unit * std::pow(10.0, std::rand() % 40 - 20);
    switch (std::rand() % 6) {
      case 0:
        v = std::round(v * 100) / 100 + 0.005;  // near a tie at two decimals
        break;
      case 1:
        v = std::nextafter(v, std::rand() % 2 ? 1e300 : -1e300);
        break;
      case 2:
        v = static_cast<double>(std::rand() % 200000 - 100000) / 1000.0;
        break;
      default:
        break;
    }
    return v;
  };
  const double specials[] = {0.0,
                             -0.0,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             9007199254740993.0,
                             0.125,
                             -1e-320};
  const char* const dates[] = {"12/31/95", "31.12.1995", "  /  /  ", "", "1/2/3", "ab/cd/ef"};
  int compared = 0;
  for (const Setting& setting : {Setting{1, false, 2000}, Setting{44, true, 2000},
                                 Setting{49, false, 1900}, Setting{39, true, 0}}) {
    Apply(setting);
    for (int round = 0; round < 20000; ++round) {
      std::vector<uint8_t> buffer(size);
      // Slots left alone by the picks below keep these random bytes, so length bytes beyond the
      // field and arbitrary bit patterns of doubles are tried too.
      for (uint8_t& b : buffer) b = static_cast<uint8_t>(std::rand());
      for (int n = 1; n <= static_cast<int>(t.fields.size()); ++n) {
        const FieldDescriptor& f = t.fields[static_cast<size_t>(n - 1)];
        uint8_t* slot = buffer.data() + NativeOffset(t, n);
        const int pick = std::rand() % 4;
        if (f.type == 'C' && pick == 0) slot[0] = f.length;
        if (f.type == 'D' && pick != 0) {
          const std::string text = dates[std::rand() % std::size(dates)];
          SetSlotText(slot, f.length + 2, text);
        }
        if (NativeSlotSize(f) == 8 && pick != 0) {
          const double v = pick == 1 ? specials[std::rand() % std::size(specials)] : random_real();
          std::memcpy(slot, &v, sizeof v);
        }
        // The range is wider than the narrow fields: -12345 does not fit 5 characters, is written
        // as asterisks and reads back as 0, and settling has to give that 0 as well.
        if (NativeSlotSize(f) == 4 && f.type != 'M' && pick != 0) {
          const int32_t v = static_cast<int32_t>(std::rand() % 200001 - 100000);
          std::memcpy(slot, &v, sizeof v);
        }
        if (f.type == 'M' && pick == 1) std::memset(slot, 0, 4);
      }
      std::vector<uint8_t> settled = buffer;
      // The raw record must be written first, because the read below takes its values from it.
      // read starts from the unchanged buffer, not from zeros, because a read can leave part of a
      // date slot untouched and those bytes have to agree with settled.
      WriteNative(t, settled.data());
      SettleNative(t, settled.data());
      std::vector<uint8_t> read = buffer;
      ReadNative(t, read.data());
      ASSERT_EQ(settled, read) << "round " << round << " raw ["
                               << std::string(t.raw_record.begin(), t.raw_record.end()) << "]";
      ++compared;
    }
  }
  EXPECT_EQ(compared, 80000);
}

// ---- ReadNative against the routine it had before ----

// The conversions of a raw record as ReadNative made them before: the raw text trimmed of
// blanks (and of NULs at its end) read by from_chars after one '+', dates through the
// strings of StoredToDate.
double ReferenceReadReal(std::string_view s) {
  // std::from_chars does not accept a leading plus, so one is dropped here. A text such as inf or
  // nan is parsed but is not finite, and reads as 0 like a text with no number or one out of
  // range.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  return r.ec != std::errc() || !std::isfinite(v) ? 0 : v;
}

int32_t ReferenceReadInt(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Parsing in 64 bits lets 99999999999 be read and then clamped to 2147483647. A text beyond 64
  // bits leaves v at 0, so its sign picks the limit.
  int64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    return !s.empty() && s.front() == '-' ? std::numeric_limits<int32_t>::min()
                                          : std::numeric_limits<int32_t>::max();
  }
  if (r.ec != std::errc()) return 0;
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// `buffer` as it was before the read: what the read leaves alone (the slot of a date past
// its text) stays.
std::vector<uint8_t> ReferenceReadNative(const DbfTable& t, std::vector<uint8_t> buffer) {
  const uint8_t* raw = t.raw_record.data();
  buffer[0] = raw[0] == '*' ? 1 : 0;
  for (int n = 1; n <= static_cast<int>(t.fields.size()); ++n) {
    const FieldDescriptor& f = t.fields[static_cast<size_t>(n - 1)];
    uint8_t* slot = buffer.data() + NativeOffset(t, n);
    const std::string text(reinterpret_cast<const char*>(raw + f.offset), f.length);
    std::string_view trimmed(text);
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    // NULs are trimmed at the end but not at the start, where one stops the number from being
    // parsed and the field reads as 0.
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == 0)) {
      trimmed.remove_suffix(1);
    }
    const double real = ReferenceReadReal(trimmed);
    const int32_t whole = ReferenceReadInt(trimmed);
    switch (f.type) {
      case 'C':
        SetSlotText(slot, f.length, text);
        break;
      case 'D':
        SetSlotText(slot, f.length + 2, StoredToDate(text.substr(0, 8)));
        break;
      case 'L':
        // A field of length 0 has no first character to look at; it reads as false.
        slot[0] = !text.empty() && std::string("TtYy").find(text[0]) != std::string::npos;
        break;
      default:
        if (NativeSlotSize(f) == 8) {
          std::memcpy(slot, &real, sizeof real);
        } else {
          std::memcpy(slot, &whole, sizeof whole);
        }
    }
  }
  return buffer;
}

// Field texts another writer may leave: numbers of every form with blanks, signs, points,
// exponents, asterisks, NULs and stray letters about them, dates of digits and of anything
// else, and plain random bytes.
std::string AwkwardText(int len) {
  static const std::string kPieces[] = {" ",
                                        "  ",
                                        "-",
                                        "+",
                                        ".",
                                        "0",
                                        "00",
                                        "5",
                                        "123",
                                        "999",
                                        "e",
                                        "E5",
                                        "e-3",
                                        "*",
                                        "**",
                                        "x",
                                        ",",
                                        "inf",
                                        "nan",
                                        "1e3",
                                        "\0",
                                        "-0",
                                        "9007199254740993",
                                        "123456789012345",
                                        "1234567890123456",
                                        "0.000000000000001"};
  std::string s;
  switch (std::rand() % 4) {
    case 0:  // random bytes
      for (int i = 0; i < len; ++i) s += static_cast<char>(std::rand());
      break;
    case 1: {  // a right-justified plain decimal, perhaps cut short
      std::string num = std::to_string(std::rand() % 2000000 - 1000000);
      // The point goes 0 to 7 characters from the right: 2 turns -123456 into -1234.56, and 7 puts
      // it before the sign, as .-123456, which is not a number.
      if (std::rand() % 2)
        num.insert(num.size() - std::min<size_t>(num.size(), std::rand() % 8), ".");
      s = std::string(static_cast<size_t>(std::max(0, len - static_cast<int>(num.size()))), ' ') +
          num;
      break;
    }
    default:  // pieces
      while (static_cast<int>(s.size()) < len) {
        const std::string& p = kPieces[std::rand() % std::size(kPieces)];
        // A string built from the literal "\0" is empty, since the literal ends at its first NUL.
        // The comparison is therefore true for that piece, and a real NUL is added in its place.
        s += p == "\0" ? std::string(1, '\0') : p;
      }
  }
  // A text longer than the field loses its right end: -1234.56 in a field of 4 becomes -123.
  s.resize(static_cast<size_t>(len), std::rand() % 3 == 0 ? '\0' : ' ');
  return s;
}

TEST_F(FieldsTest, ReadingGivesWhatTheFormerRoutineGaveForAwkwardTexts) {
  DbfTable t;
  const std::vector<FieldSpecForTest> specs = {
      {'C', 4, 0},  {'C', 0, 0},   {'C', 37, 0}, {'D', 8, 0},  {'D', 3, 0},  {'D', 0, 0},
      {'D', 10, 0}, {'N', 5, 0},   {'N', 9, 2},  {'N', 20, 3}, {'N', 4, 1},  {'N', 20, 17},
      {'F', 12, 5}, {'N', 1, 0},   {'N', 0, 0},  {'N', 0, 2},  {'N', 20, 0}, {'N', 19, 15},
      {'F', 18, 1}, {'L', 1, 0},   {'L', 0, 0},  {'L', 3, 0},  {'M', 10, 0}, {'M', 2, 0},
      {'N', 11, 0}, {'F', 19, 15}, {'N', 16, 4}, {'N', 25, 10}};
  FillFields(t, specs);
  std::srand(4242);
  int compared = 0;
  for (const Setting& setting : {Setting{1, false, 2000}, Setting{1, true, 2000},
                                 Setting{44, false, 1900}, Setting{49, true, 2000}}) {
    Apply(setting);
    for (int round = 0; round < 40000; ++round) {
      t.raw_record[0] = std::rand() % 2 ? '*' : static_cast<uint8_t>(std::rand());
      for (const FieldDescriptor& f : t.fields) {
        const std::string text = AwkwardText(f.length);
        std::memcpy(t.raw_record.data() + f.offset, text.data(), text.size());
      }
      std::vector<uint8_t> read(static_cast<size_t>(NativeRecordSize(t)));
      for (uint8_t& b : read) b = static_cast<uint8_t>(std::rand());
      // The expected buffer is made from a copy of read before ReadNative changes it, so bytes
      // that a read leaves alone agree on both sides.
      const std::vector<uint8_t> want = ReferenceReadNative(t, read);
      ReadNative(t, read.data());
      ASSERT_EQ(read[0], want[0]) << "round " << round;
      for (int n = 1; n <= static_cast<int>(t.fields.size()); ++n) {
        const FieldDescriptor& f = t.fields[static_cast<size_t>(n - 1)];
        const int at = NativeOffset(t, n);
        ASSERT_TRUE(
            std::equal(read.begin() + at, read.begin() + at + NativeSlotSize(f), want.begin() + at))
            << "round " << round << " field " << n << " " << f.type << int{f.length} << "."
            << int{f.decimals} << " ["
            << std::string(t.raw_record.begin() + f.offset,
                           t.raw_record.begin() + f.offset + f.length)
            << "]";
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 160000);
}

// The plain decimals of every length and position of the point, with and without a sign
// and blanks about them, read as from_chars reads them, bit for bit.
TEST_F(FieldsTest, PlainDecimalsReadAsFromCharsReadsThem) {
  std::srand(99);
  int compared = 0;
  for (int round = 0; round < 1000000; ++round) {
    const int digits = 1 + std::rand() % 17;
    std::string num;
    for (int i = 0; i < digits; ++i) num += static_cast<char>('0' + std::rand() % 10);
    // point runs from 0 to digits + 1, and the last value means no point. For the digits 123, 0
    // gives .123, 3 gives 123. and 4 leaves them as they are.
    const int point = std::rand() % (digits + 2);
    if (point <= digits) num.insert(static_cast<size_t>(point), ".");
    if (std::rand() % 3 == 0) num.insert(0, "-");
    const int len = static_cast<int>(num.size()) + std::rand() % 4;
    // dec is drawn apart from the text, because the point in the text decides the value whatever
    // the field declares. It is at least 1, which gives the 8-byte slot that buf has room for.
    const int dec = 1 + std::rand() % 15;
    DbfTable t = OneField('N', len, dec);
    std::string raw(static_cast<size_t>(len) - num.size(), ' ');
    raw = std::rand() % 2 ? raw + num : num + raw;
    std::copy(raw.begin(), raw.end(), t.raw_record.begin() + 1);
    double got = 0;
    uint8_t buf[1 + sizeof got];
    ReadNative(t, buf);
    std::memcpy(&got, buf + 1, sizeof got);
    // The reference reads num without the blanks, so this also checks that blanks on either side
    // change nothing.
    const double want = ReferenceReadReal(num);
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "[" << raw << "]";
    ++compared;
  }
  EXPECT_EQ(compared, 1000000);
}

class OpenFieldsTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    // The record is 34 bytes: the blank mark, then 4, 8, 3, 7, 1 and 10 characters. The field
    // widths must add up to the text, or the later fields would read shifted.
    test::WriteDbf("ALL.DBF", {{{"TITLE", 'C', 4},
                                {"BOUGHT", 'D', 8},
                                {"QTY", 'N', 3},
                                {"COST", 'N', 7, 2},
                                {"OK", 'L', 1},
                                {"NOTES", 'M', 10}},
                               {" ABCD19951231  7   9.50T        12"}});
    USE("all");
    ASSERT_EQ(ErrorCode(), 0);
  }
};

TEST_F(OpenFieldsTest, DescribesTheFieldsOfTheCurrentTable) {
  EXPECT_EQ(FieldCount(), 6);
  EXPECT_EQ(Field(2), "BOUGHT");
  // Names are matched without regard to case or trailing blanks; an unknown name gives 0 without
  // raising an error, unlike a bad number in the next test.
  EXPECT_EQ(FieldNo("title "), 1);
  EXPECT_EQ(FieldNo("cost"), 4);
  EXPECT_EQ(FieldNo("PRICE"), 0);
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(FieldType(3), 'N');
  EXPECT_EQ(FieldLen(2), 8);
  CenturyOn();
  EXPECT_EQ(FieldLen(2), 10);
  EXPECT_EQ(FieldDec(4), 2);
  uint8_t* base = CurrentArea()->buffer;
  EXPECT_EQ(FieldAddress(0), base);
  // Slots are packed after the flag byte: 5 for a text of 4 and its length byte, 11 for a date of
  // up to 10, 4 for a whole number, 8 for one with decimals, 1 for a logical and 4 for a memo, 34
  // in all.
  EXPECT_EQ(FieldAddress(2), base + 1 + 5);
  EXPECT_EQ(FieldAddress(6), base + 1 + 5 + 11 + 4 + 8 + 1);
  EXPECT_EQ(NativeRecordSize(CurrentArea()->table), 34);
}

TEST_F(OpenFieldsTest, InvalidFieldNumbersRaise220) {
  // Each call checks the value it returns when errors do not end the program; the loop then checks
  // code and text, which names the function and the number passed.
  struct Case {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[] { EXPECT_EQ(FieldType(0), ' '); }, "Invalid field number. [FieldType(0)]"},
      {[] { EXPECT_EQ(FieldLen(7), 0); }, "Invalid field number. [FieldLen(7)]"},
      {[] { EXPECT_EQ(FieldDec(9), 0); }, "Invalid field number. [FieldDec(9)]"},
      {[] { EXPECT_EQ(Field(0), ""); }, "Invalid field number. [Field(0)]"},
      {[] { EXPECT_EQ(FieldAddress(7), nullptr); }, "Invalid field number. [FieldAddress(7)]"},
  };
  {
    NonFatalErrors quiet;
    for (const Case& c : cases) {
      c.call();
      EXPECT_EQ(ErrorCode(), 220);
      EXPECT_EQ(ErrorText(), c.text);
    }
  }
  EXPECT_THROW(FieldType(0), ProgramEnded);
}

TEST_F(OpenFieldsTest, FieldTextShowsValuesInTheCountrysWay) {
  EXPECT_EQ(FieldText(1), "ABCD");
  EXPECT_EQ(FieldText(2), "12/31/95");
  EXPECT_EQ(FieldText(3), "  7");
  EXPECT_EQ(FieldText(4), "   9.50");
  EXPECT_EQ(FieldText(5), "Y");
  EXPECT_EQ(FieldText(6), "MEMO");
  EXPECT_FALSE(Deleted());
  // The open record stays as it is; FieldText takes the decimal comma and the letter for true from
  // the country at the time of the call.
  SetCountry(CountryFor(49));
  EXPECT_EQ(FieldText(4), "   9,50");
  EXPECT_EQ(FieldText(5), "J");
  ClearRecord();
  EXPECT_EQ(FieldText(1), "    ");
  EXPECT_EQ(FieldText(2), "  .  .  ");
  EXPECT_EQ(FieldText(3), "  0");
  EXPECT_EQ(FieldText(5), "N");
  // Upper case shows that the record has a memo, block 12 in the file; after ClearRecord there is
  // none and the text is in lower case.
  EXPECT_EQ(FieldText(6), "memo");
}

// This uses the plain fixture, and no table is opened. Errors have to be non-fatal first, since
// FieldCount would otherwise end the program instead of returning 0.
TEST_F(FieldsTest, NoTableMeansError215) {
  NonFatalErrors quiet;
  EXPECT_EQ(FieldCount(), 0);
  EXPECT_EQ(ErrorCode(), 215);
  EXPECT_EQ(ErrorText(), "No database in use [FieldCount()]  WorkArea = 1");
}

}  // namespace
}  // namespace qv
