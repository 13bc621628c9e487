// Date and time texts.
#include "table/dates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/kit_reset.h"
#include "platform/pc.h"
#include "table/errors.h"

namespace qv {
namespace {

// Builds date and time texts from numbers and converts dates between the displayed form and the
// stored one, which is year, month, day without separators. Displayed dates are first put together
// month first, then ReformatMDY brings them into the country's order. Country and century settings
// are read at the time of each call, so a text must be taken apart under the settings it was made
// with. DateFrom is the one routine here that sets or clears the error state.
constexpr double kTicksPerSecond = 18.20648193;

std::string ZeroPadded(int value, size_t width) {
  std::string s = std::to_string(value < 0 ? -value : value);
  // The width counts digits, not the sign: -5 at width 2 gives "-05". A longer number is not cut.
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  if (value < 0) s.insert(0, 1, '-');
  return s;
}

// Whether a date text holds no digit at all: the blank forms ("  /  /  ", "  .  .    "
// ...), an empty text, and any other mix of blanks and separators.
bool IsBlankDate(const std::string& text) {
  for (char c : text) {
    if (c != ' ' && c != '/' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

void InitDates() {
  // The tick count is the platform's own clock here: nothing to synchronise.
  RegisterReset("dates", [] {});
}

bool IsLeapYear(int year) {
  // The 400 rule comes first so that 2000 is a leap year although the last test would refuse it;
  // 1900 fails that test.
  if (year % 400 == 0) return true;
  if (year % 4 != 0) return false;
  return year % 100 != 0;
}

std::string ReformatMDY(const std::string& mdy) {
  const uint8_t f = DateFormat();
  // Format 0 is already month first. Shorter texts are returned as they are, since taking the part
  // from position 6 would throw.
  if (f == 0 || mdy.size() < 6) return mdy;
  // In format 5, "12/31/99" becomes "31/12/99" here and "31.12.99" after the separators are
  // replaced.
  std::string out = mdy.substr(3, 2) + "/" + mdy.substr(0, 2) + "/" + mdy.substr(6);
  const char sep = DateSeparator();
  out[2] = sep;
  out[5] = sep;
  return out;
}

std::string FormatDate(int year, int month, int day, bool four_digit_year) {
  std::string y = ZeroPadded(year, 4);
  if (!four_digit_year) y = y.substr(y.size() - 2);
  return ReformatMDY(ZeroPadded(month, 2) + "/" + ZeroPadded(day, 2) + "/" + y);
}

std::string DateFrom(int16_t year, int16_t month, int16_t day) {
  int y = year;
  const bool short_year = y < 100;
  // With a current century of 2000, year 24 is checked as 2024, which decides whether 29 February
  // is accepted.
  if (short_year) y += CurrentCentury();
  std::string year_text = ZeroPadded(y, 4);
  // A year passed in full stays in full even with the century off: 1999 is shown as "1999", 24 as
  // "24".
  if (!CenturyShown() && short_year) year_text = year_text.substr(year_text.size() - 2);
  const std::string text =
      ReformatMDY(ZeroPadded(month, 2) + "/" + ZeroPadded(day, 2) + "/" + year_text);
  const bool valid = month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
                     (month != 2 || day <= 28 || IsLeapYear(y));
  if (valid) {
    // Clearing on success lets the caller judge this call by the error state; the text is returned
    // in both cases.
    ClearError();
  } else {
    RaiseError(220, "[DateFrom(" + year_text + "," + ZeroPadded(month, 2) + "," +
                        ZeroPadded(day, 2) + ")]");
  }
  return text;
}

std::string TodayStr() {
  const pc::DateTime now = pc::Now();
  // Reduced to two digits so that DateFrom treats it as a short year and shows it that way.
  const int year = CenturyShown() ? now.year : now.year % 100;
  return DateFrom(static_cast<int16_t>(year), static_cast<int16_t>(now.month),
                  static_cast<int16_t>(now.day));
}

std::string TimeFromTicks(uint32_t ticks) {
  // Rounded, not cut: 65543 ticks are about 3599.98 seconds and show as 01:00:00. A full day of
  // 1573040 ticks wraps to 00:00:00.
  const long seconds = std::lround(ticks / kTicksPerSecond);
  const long h = (seconds / 3600) % 24;
  const long m = (seconds / 60) % 60;
  const long s = seconds % 60;
  return ZeroPadded(static_cast<int>(h), 2) + ":" + ZeroPadded(static_cast<int>(m), 2) + ":" +
         ZeroPadded(static_cast<int>(s), 2);
}

std::string TimeOfDay() {
  return TimeFromTicks(pc::Ticks());
}

std::string BlankDate() {
  std::string s = CenturyShown() ? "  /  /    " : "  /  /  ";
  // Both date layouts have their separators at these two offsets.
  s[2] = s[5] = DateSeparator();
  return s;
}

int FullYear(int two_digit_year) {
  return CurrentCentury() + two_digit_year;
}

bool SplitDate(const std::string& text, std::string& year, std::string& month, std::string& day) {
  year.clear();
  month.clear();
  day.clear();
  // The three results are already empty at this point, so a blank date leaves no old values
  // behind.
  if (IsBlankDate(text)) return false;
  auto part = [&](size_t pos, size_t len) {
    // substr throws when it starts beyond the end, so a missing part becomes empty: "31.12" in
    // format 5 gives day, month and no year.
    return pos < text.size() ? text.substr(pos, len) : std::string();
  };
  const bool us = DateFormat() == 0;
  month = part(us ? 0 : 3, 2);
  day = part(us ? 3 : 0, 2);
  year = part(6, CenturyShown() ? 4 : 2);
  return true;
}

StoredDateStyle CurrentStoredDateStyle() {
  StoredDateStyle s;
  s.us = DateFormat() == 0;
  s.century = CenturyShown();
  // With four-digit years the text brings its own century and the prefix is not filled.
  if (!s.century) {
    // ZeroPadded(century / 100, 2) without a string: this runs for every record written.
    const int hundreds = CurrentCentury() / 100;
    unsigned v =
        hundreds < 0 ? 0u - static_cast<unsigned>(hundreds) : static_cast<unsigned>(hundreds);
    char reversed[sizeof s.prefix];
    int n = 0;
    // Digits come out last first: 20 gives '0', '2' and is turned round below. Running at least
    // once gives century 0 a digit.
    do {
      reversed[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    // A century below 1000 needs the zero to keep its two places, such as "05" for 500.
    if (n < 2) reversed[n++] = '0';
    if (hundreds < 0) reversed[n++] = '-';
    for (int i = 0; i < n; ++i) s.prefix[i] = reversed[n - 1 - i];
    s.prefix_length = n;
  }
  return s;
}

// The parts SplitDate takes (month, day, year of 2 or 4 characters, each cut short by the
// text's end), year first, after the century's digits when the year has two; a byte at a
// time, so that the first `room` characters can go straight into a record.
int StoreDate(const char* text, int n, const StoredDateStyle& style, char* out, int room) {
  bool blank = true;
  for (int i = 0; i < n && blank; ++i) {
    const char c = text[i];
    blank = c == ' ' || c == '/' || c == '-' || c == '.';
  }
  // An empty text is blank too, so nothing is written for it.
  if (blank) return 0;
  int o = 0;
  for (int i = 0; i < style.prefix_length && o < room; ++i) out[o++] = style.prefix[i];
  auto part = [&](int pos, int length) {
    for (int i = pos; i < pos + length && i < n && o < room; ++i) out[o++] = text[i];
  };
  // In format 5 with prefix "20", "31.12.99" is written as "20", "99", "12", "31". Year first
  // makes complete dates sort in time order as plain text.
  part(6, style.century ? 4 : 2);
  part(style.us ? 0 : 3, 2);
  part(style.us ? 3 : 0, 2);
  return o;
}

std::string DateToStored(const std::string& text) {
  char out[kStoredDateRoom];
  const int n = StoreDate(text.data(), static_cast<int>(text.size()), CurrentStoredDateStyle(), out,
                          kStoredDateRoom);
  return std::string(out, static_cast<size_t>(n));
}

std::string StoredToDate(const std::string& stored) {
  std::string s = stored;
  // Fixing the length at 8 keeps each substr below within the text, and an empty stored date comes
  // out as the same text as BlankDate.
  s.resize(8, ' ');
  const std::string year = CenturyShown() ? s.substr(0, 4) : s.substr(2, 2);
  return ReformatMDY(s.substr(4, 2) + "/" + s.substr(6, 2) + "/" + year);
}

}  // namespace qv
