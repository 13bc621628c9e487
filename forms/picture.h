// Input templates: the rules that decide what a field shows, which characters it
// accepts, how its edited text goes back into the variable, and the date and time
// checks run when a date or time field is left.
//
// A template has one character per edited column. Placeholders ("!", "#", "9", "A",
// "L", "X", "Y", "a", "x") accept typed characters; every other character is a literal
// that the field shows in place of the value's character and that the cursor never
// stops on. The function code (the letter after "@") changes the field as a whole; for
// "@M" the template is a list of choices, each ended by ";".
//
// Everything here is pure: it works on a GetEntry and its variable and reads the
// country settings (table/country.h) and, for a blank year, the clock. Nothing here
// raises errors; a refused character or an invalid date is a false result. No rule
// writes past the field's width, its template or its variable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/get_types.h"

namespace qv {

bool IsPlaceholder(uint8_t t);
// Whether edit position i (0-based) holds a template literal (never for "@M").
bool IsLiteralAt(const GetEntry& g, int i);
// The text with the template literals put back at their positions (not for "@M").
std::string PutLiterals(const GetEntry& g, std::string text);

// The template SayGet builds: dates by date format and century, times by width, reals
// with the country's decimal point at position width - decimals; "" for other types.
std::string BuiltInTemplate(uint8_t type, int width, int decimals);

// Applies a picture text to the entry (template, function code, required flag, time
// hours flag, real "Z", last column). Returns true when the field is to be redrawn in
// "say" form.
bool ApplyPicture(GetEntry& g, const std::string& picture);

// The value as shown by "say" and "get" drawing: exactly width characters.
std::string DisplayText(const GetEntry& g);
// The text the edit buffer is filled with when the field is entered: exactly as many
// characters as the field edits (EditWidth).
std::string EditText(const GetEntry& g);
// Whether a numeric text reads as zero (for "Z").
bool TextIsZero(uint8_t type, const std::string& text);

// The character test for c typed at edit position pos: the character to place
// (possibly upper-cased), or -1 when it is refused.
int CharTest(const GetEntry& g, int pos, uint8_t c);

// Stores the edit text into the variable by the type's rules. Display text and memo
// fields store nothing.
void StoreBack(const GetEntry& g, const std::string& e);

// The date check on an edit text in the current date format; it may rewrite the text
// (completed in the current format, never longer than it was). True when valid.
bool DateCheck(std::string& e);
// The time check on a text of 5 or 8 characters (blanks become zeros).
bool TimeCheck(std::string& e, bool hours);
// A date text as the number YYYYMMDD (YYMMDD without the century) for range checks.
double DateValue(const std::string& text);
// A time text as the number its digits form.
double TimeValue(const std::string& text);

// The choices of an "@M" template.
std::vector<std::string> Choices(const std::string& tmpl);
// The choice shown by the next blank key: `choice` is the current choice number (0 when
// none); on the first press in the field the current text is looked up. Returns the
// chosen text padded (or cut) to `width`.
std::string NextChoice(const std::string& tmpl, const std::string& current, int& choice, bool first,
                       int width);

// Country character sets of logical fields.
bool IsLogicalChar(uint8_t c);
bool IsTrueChar(uint8_t c);
bool IsFalseChar(uint8_t c);

}  // namespace qv
