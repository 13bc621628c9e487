// The bytes import stores for a CSV value: numbers from their digits (never through
// binary, never rounded), blanks as blanks for every type, dates and logicals as the
// engine stores them, and refusals with their reasons.
#include <gtest/gtest.h>

#include <string>

#include "tools/tool/import_command.h"

namespace qv::tool {
namespace {

// Makes a descriptor in memory, so StoredValue can be tried with no table on disk. Decimals
// default to 0, which makes Field('N', 5) a field for whole numbers.
FieldDescriptor Field(char type, uint8_t length, uint8_t decimals = 0) {
  FieldDescriptor d;
  d.name = "F";
  d.type = type;
  d.length = length;
  d.decimals = decimals;
  return d;
}

// Each expected text is the whole field, padding included: C values are padded on the right,
// numbers on the left. An escape or a UTF-8 sequence counts by the bytes it becomes, so C3 A9
// turns into the single byte 82 and five blanks fill a C 6 field. In N 4,2 the value 99.9 would
// need five characters as 99.90, so its own four are stored.
TEST(ImportValues, StoredFromTheirText) {
  const struct {
    FieldDescriptor d;
    std::string csv, stored;
  } cases[] = {
      {Field('C', 6), "ab", "ab    "},
      {Field('C', 6), "  ab  ", "  ab  "},
      {Field('C', 6), "", "      "},
      {Field('C', 6), "\\x1B[m", "\x1B[m   "},
      {Field('C', 6), "\xC3\xA9", "\x82     "},
      {Field('N', 5), "7", "    7"},
      {Field('N', 5), "+007", "    7"},
      {Field('N', 5), "-42", "  -42"},
      {Field('N', 5), "", "     "},
      {Field('N', 5), "   ", "     "},
      {Field('N', 15), "999999999999999", "999999999999999"},
      {Field('N', 15), "-99999999999999", "-99999999999999"},
      {Field('N', 20), "12345678901234567890", "12345678901234567890"},
      {Field('N', 8, 2), "12.5", "   12.50"},
      {Field('N', 8, 2), ".5", "    0.50"},
      {Field('N', 8, 2), "3", "    3.00"},
      {Field('N', 8, 2), "-0.25", "   -0.25"},
      {Field('N', 5, 2), "99.9", "99.90"},
      {Field('N', 5, 2), "+99.9", "99.90"},
      {Field('N', 4, 2), "9.", "9.00"},
      {Field('N', 4, 2), "99.9", "99.9"},  // as written where the engine's form is too wide
      {Field('F', 12, 3), "1.111049E-01", "1.111049E-01"},
      {Field('F', 12, 3), "-1.5e+3", "     -1.5e+3"},
      {Field('N', 5), "12.", "   12"},
      {Field('D', 8), "19910517", "19910517"},
      {Field('D', 8), "1991-05-17", "19910517"},
      {Field('D', 8), "20000229", "20000229"},
      {Field('D', 8), "", "        "},
      {Field('D', 8), "00000000", "00000000"},
      {Field('L', 1), "T", "T"},
      {Field('L', 1), "yes", ""},  // refused below
      {Field('L', 1), "n", "F"},
      {Field('L', 1), "", " "},
  };
  for (const auto& c : cases) {
    // An empty expectation marks a row to pass over. It can't be mistaken for a blank value, since
    // a blank value is expected as blanks of the field's full width.
    if (c.stored.empty()) continue;
    // Fresh strings for each row, so text left by an earlier one can't satisfy the checks.
    std::string stored, error;
    EXPECT_TRUE(StoredValue(c.d, c.csv, stored, error)) << c.csv << ": " << error;
    EXPECT_EQ(stored, c.stored) << c.d.type << " " << c.csv;
  }
}

// Width and decimals are refused separately: 12.5 would fit the five characters of N 5 but has a
// decimal too many, while 199.9 is five characters even as written and N 4,2 holds four.
TEST(ImportValues, RefusedWithTheReason) {
  const struct {
    FieldDescriptor d;
    std::string csv, reason;
  } cases[] = {
      {Field('C', 2), "abc", "longer than 2"},
      {Field('C', 9), "\xC0\x9B", "not valid UTF-8 (bytes C0 9B at byte 1)"},
      {Field('C', 9), "\xE2\x82\xAC", "code page 437 lacks"},
      {Field('N', 5), "1e", "not a number"},
      {Field('N', 5), "1,5", "not a number"},
      {Field('N', 5), "12.5", "1 decimals; the field holds 0 (not rounded)"},
      {Field('N', 8, 2), "1.234", "3 decimals; the field holds 2"},
      {Field('N', 5), "123456", "too wide for 5"},
      {Field('N', 4, 2), "199.9", "too wide for 4"},
      {Field('F', 6, 2), "1.5E+10", "too wide for 6"},
      {Field('D', 8), "19990229", "not a date"},
      {Field('D', 8), "1999-2-28", "not a date"},
      {Field('L', 1), "yes", "not a logical"},
  };
  for (const auto& c : cases) {
    std::string stored, error;
    EXPECT_FALSE(StoredValue(c.d, c.csv, stored, error)) << c.csv;
    // Only a part of the message is matched, enough to tell which rule refused the value, so the
    // wording around it may change.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.csv << ": " << error;
  }
}

}  // namespace
}  // namespace qv::tool
