// Country settings and the century setting.
#include "table/country.h"

#include <cctype>

#include "platform/dos_dir.h"
#include "platform/kit_reset.h"
#include "platform/pc.h"

namespace qv {
namespace {

// Keeps one process-wide record of the country settings and the century values, which the number
// and date routines read through small accessors. InitCountry fills it from the platform's code, a
// COUNTRY value if usable, the built-in table and the clock. ShutdownCountry puts the defaults
// back, and SetCountry replaces the settings but leaves the century values alone.
struct CountryState {
  CountrySettings settings;
  bool century_shown = false;
  int current_century = 2000;
};

CountryState& State() {
  // Built on first use, so an accessor called before InitCountry reads the defaults.
  static CountryState s;
  return s;
}

}  // namespace

CountrySettings CountryFor(int code) {
  // The member defaults are what an unlisted code gets, with its own number kept. The lists below
  // fill the fields in declaration order: code, date format, decimal point, thousands separator,
  // false letter, true letter.
  CountrySettings s;
  s.code = code;
  switch (code) {
    case 2:
      s = {code, 7, ',', '.', 'N', 'O'};
      break;
    case 7:
      // Cyrillic EN and DE in code page 866.
      s = {code, 8, '.', ' ', static_cast<char>(0x8D), static_cast<char>(0x84)};
      break;
    case 33:
      s = {code, 4, ',', '.', 'N', 'O'};
      break;
    case 34:
      s = {code, 6, ',', '.', 'N', 'S'};
      break;
    case 39:
      s = {code, 3, ',', '.', 'N', 'S'};
      break;
    case 44:
      s = {code, 2, '.', ',', 'N', 'Y'};
      break;
    case 49:
      // Format 5 also switches on the "SS" rule in UpperStr, which tests the date format and not
      // the country code.
      s = {code, 5, ',', '.', 'N', 'J'};
      break;
    default:
      break;
  }
  return s;
}

int CountryCodeFromEnv(const std::string& value) {
  // "COUNTRY=" + value with every blank removed; the three characters after the
  // "=" are the code, leading zeros dropped.
  std::string joined;
  for (char c : value) {
    if (c != ' ') joined += c;
  }
  // Characters after the third are ignored: "0 4912" joins to "04912", is cut to "049" and gives
  // 49.
  std::string code = joined.substr(0, 3);
  size_t start = 0;
  while (start < code.size() && code[start] == '0') ++start;
  code = code.substr(start);
  // Nothing but blanks means no code, while zeros alone are a real choice.
  if (code.empty()) return joined.empty() ? -1 : 0;  // "000" is country 0
  int n = 0;
  size_t i = 0;
  // Reading stops at the first other character, so "4x" gives 4.
  for (; i < code.size() && std::isdigit(static_cast<unsigned char>(code[i])); ++i) {
    n = n * 10 + (code[i] - '0');
  }
  // Not a number at all: the platform's code stays in force.
  if (i == 0) return -1;
  return n;
}

void SetCountry(const CountrySettings& s) {
  State().settings = s;
}
const CountrySettings& Country() {
  return State().settings;
}

void InitCountry() {
  RegisterReset("country", ShutdownCountry);
  int code = dos::CountryCode();
  const std::string env = dos::GetEnv("COUNTRY");
  if (!env.empty()) {
    const int from_env = CountryCodeFromEnv(env);
    // Zero counts as an override too; only -1 leaves the platform's code.
    if (from_env >= 0) code = from_env;
  }
  State().settings = CountryFor(code);
  // Integer division drops the last two digits: 2024 / 100 is 20, giving 2000.
  State().current_century = (pc::Now().year / 100) * 100;
}

void ShutdownCountry() {
  State() = CountryState{};
}

uint8_t DateFormat() {
  return State().settings.date_format;
}
char DecimalPoint() {
  return State().settings.decimal_point;
}
char ThousandsSep() {
  return State().settings.thousands_sep;
}
char FalseLetter() {
  return State().settings.false_letter;
}
char TrueLetter() {
  return State().settings.true_letter;
}

void CenturyOn() {
  State().century_shown = true;
}
void CenturyOff() {
  State().century_shown = false;
}
bool CenturyShown() {
  return State().century_shown;
}
int CurrentCentury() {
  return State().current_century;
}
void SetCurrentCentury(int century) {
  State().current_century = century;
}

char DateSeparator() {
  const uint8_t f = DateFormat();
  if (f == 3) return '-';
  if (f >= 4 && f <= 8) return '.';
  return '/';
}

}  // namespace qv
