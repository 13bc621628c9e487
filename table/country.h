// Country settings: the date format, the decimal point, the thousands separator and
// the letters shown for false and true, decided once at start-up and read everywhere.
//
// InitCountry takes the country code the platform reports for the locale, lets a
// COUNTRY environment variable override it, and looks it up in the country table.
// Nothing here fails. The century setting (CenturyOn) and the current century live
// here too because every date text depends on them.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Date formats: 0 MM/DD/YY; 2 DD/MM/YY; 3 DD-MM-YY; 4 to 8 DD.MM.YY (1 behaves as 2).
struct CountrySettings {
  int code = 0;             // the country code the settings came from
  uint8_t date_format = 0;  // 0-8
  char decimal_point = '.';
  char thousands_sep = ',';
  char false_letter = 'N';
  char true_letter = 'Y';
};

// Country set-up (platform country code, COUNTRY override, table look-up, current
// century from the clock); registers its reset. Safe to call again.
void InitCountry();
void ShutdownCountry();

// The settings for a country code (the table; any unknown code gives the defaults).
CountrySettings CountryFor(int code);
// The country code a COUNTRY value selects, or -1 when the value gives no number
// (the platform code then stays in force).
int CountryCodeFromEnv(const std::string& value);
// Puts settings in force (start-up and tests).
void SetCountry(const CountrySettings& s);
const CountrySettings& Country();

uint8_t DateFormat();
char DecimalPoint();
char ThousandsSep();
char FalseLetter();
char TrueLetter();

// Four-digit years from now on.
void CenturyOn();
// Back to two-digit years (tests and a kit reset).
void CenturyOff();
bool CenturyShown();
// The current year rounded down to a multiple of 100, e.g. 2000.
int CurrentCentury();
void SetCurrentCentury(int century);

// The date separator of the date format: '/', '-' (format 3) or '.' (4 to 8).
char DateSeparator();

}  // namespace qv
