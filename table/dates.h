// Date and time texts in the country's layout.
//
// A date text is MM/DD/YY (format 0) or DD/MM/YY with "/", "-" or "." as separator,
// with a four-digit year when the century is shown (country.h). DateFrom reports an
// impossible date with error 220 through the shared error state; nothing else fails.
#pragma once

#include <cstdint>
#include <string>

#include "table/country.h"

namespace qv {

// Synchronises the dates unit with the clock at start-up; registers its reset.
void InitDates();

// Date text for year, month, day (a year below 100 is one of the current century).
// ErrorCode 0 when valid, 220 with "[DateFrom(yyyy,mm,dd)]" otherwise (fatal when
// errors are fatal). The text is returned either way.
std::string DateFrom(int16_t year, int16_t month, int16_t day);
// Today's date through DateFrom (two-digit year unless the century is shown).
std::string TodayStr();
// "HH:MM:SS" from the timer tick count of the day.
std::string TimeOfDay();
// The same for a given tick count (18.20648193 ticks a second, rounded to seconds).
std::string TimeFromTicks(uint32_t ticks);
bool IsLeapYear(int year);

// ---- layout helpers ----
// A month/day/year text (MM/DD/YY or MM/DD/YYYY) in the date format.
std::string ReformatMDY(const std::string& mdy);
// Year, month, day as a date text in the date format with a year of 2 or 4 digits.
std::string FormatDate(int year, int month, int day, bool four_digit_year);
// The blank date text of the date format ("  /  /  ", "  .  .    " ...).
std::string BlankDate();
// Completes a two-digit year with the current century (95 -> 1995 in the 1900s).
int FullYear(int two_digit_year);
// Splits a date text of the date format into year, month and day texts (the year of
// 2 or 4 characters as the century setting gives); false when the text is blank.
bool SplitDate(const std::string& text, std::string& year, std::string& month, std::string& day);
// YYYYMMDD of a date text in the date format ("" for a blank date).
std::string DateToStored(const std::string& text);
// The same without strings, for every date of every record written: the settings it
// depends on are taken once (StoredDateStyle), the text is the `n` characters at `text`,
// the first `room` characters of the result go to `out` (kStoredDateRoom holds it whole),
// and the number written is returned (0 for a blank date).
struct StoredDateStyle {
  bool us = true;        // month first
  bool century = false;  // four-digit years
  char prefix[12] = {};  // the century's digits before a two-digit year
  int prefix_length = 0;
};
constexpr int kStoredDateRoom = 24;
StoredDateStyle CurrentStoredDateStyle();
int StoreDate(const char* text, int n, const StoredDateStyle& style, char* out, int room);
// Date text in the date format of a stored YYYYMMDD (blank form for blanks).
std::string StoredToDate(const std::string& stored);

}  // namespace qv
