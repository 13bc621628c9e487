/*
 * Holds the rules that depend on a field's type code: variable sizes, default widths, and integer
 * ranges. Text variables are a length byte followed by the characters, which VarText and
 * SetVarText convert to and from strings. DefaultRange and ClampRange both take their limits from
 * BoundsOf, so a new integer type needs an entry there and a width case in DefaultRange.
 */
#include "forms/get_types.h"

#include <algorithm>
#include <cstring>

#include "screen/text_helpers.h"

namespace qv {

bool IsTextType(uint8_t type) {
  return type == kGetDate || type == kGetTime || type == kGetString || type == kGetDisplay ||
         type == kGetPassword;
}

bool IsNumericType(uint8_t type) {
  switch (type) {
    case kGetByte:
    case kGetReal:
    case kGetWord:
    case kGetInteger:
    case kGetSignedByte:
    case kGetLong:
      return true;
    default:
      return false;
  }
}

size_t FixedVarSize(uint8_t type) {
  switch (type) {
    case kGetLogical:
    case kGetByte:
    case kGetChar:
    case kGetSignedByte:
      return 1;
    case kGetWord:
    case kGetInteger:
      return 2;
    case kGetLong:
    case kGetMemo:
      return 4;
    case kGetReal:
      return sizeof(double);
    default:
      return 0;
  }
}

// Text types need only room for the length byte; the others must match their fixed size exactly,
// since a wrong size would mean reading or writing past the variable.
bool VarFitsType(const GetVar& v, uint8_t type) {
  if (v.ptr == nullptr || type == kGetUndefined || type >= kGetTypeCount) return false;
  if (IsTextType(type)) return v.size >= 1;
  return v.size == FixedVarSize(type);
}

std::string VarText(const GetVar& v) {
  if (v.ptr == nullptr || v.size < 1) return {};
  const uint8_t* p = static_cast<const uint8_t*>(v.ptr);
  // The stored length is capped by the variable's size, so a length byte of 200 in an 11-byte
  // variable yields 10 characters.
  size_t n = std::min<size_t>(p[0], v.size - 1);
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

void SetVarText(const GetVar& v, const std::string& text) {
  if (v.ptr == nullptr || v.size < 1) return;
  uint8_t* p = static_cast<uint8_t*>(v.ptr);
  // Longer text is cut without notice. Bytes after the new text keep their old contents; only the
  // length byte marks the end.
  size_t n = std::min<size_t>({text.size(), v.size - 1, 255});
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p + 1, text.data(), n);
}

// A width of 0 means none was given. Logical, char, date and memo fields ignore the width, a time
// field is 5 or 8 wide, and a type without a case, such as real, gets its width back unchanged,
// even 0.
int DefaultWidth(uint8_t type, int width, int text_length, bool century) {
  switch (type) {
    case kGetLogical:
    case kGetChar:
      return 1;
    case kGetDate:
      return century ? 10 : 8;
    case kGetTime:
      return width == 5 ? 5 : 8;
    case kGetMemo:
      return 4;
    case kGetString:
    case kGetDisplay:
    case kGetPassword:
      return width == 0 ? text_length : width;
    case kGetByte:
    case kGetSignedByte:
      return width == 0 ? 3 : width;
    case kGetWord:
      return width == 0 ? 5 : width;
    case kGetInteger:
      return width == 0 ? 6 : width;
    case kGetLong:
      return width == 0 ? 11 : width;
    default:
      return width;
  }
}

namespace {

// Minus sign followed by n nines, or n nines.
std::string Nines(int n, bool negative) {
  // A negative count must not reach the string constructor, where it would turn into a huge size.
  return (negative ? "-" : "") + std::string(static_cast<size_t>(std::max(n, 0)), '9');
}

struct TypeBounds {
  double low, high;
  const char* low_text;
  const char* high_text;
};

// On false b is left unset, so callers must test the result before using it.
bool BoundsOf(uint8_t type, TypeBounds& b) {
  switch (type) {
    case kGetByte:
      b = {0, 255, "0", "255"};
      return true;
    case kGetWord:
      b = {0, 65535, "0", "65535"};
      return true;
    case kGetInteger:
      b = {-32768, 32767, "-32768", "32767"};
      return true;
    case kGetSignedByte:
      b = {-128, 127, "-128", "127"};
      return true;
    case kGetLong:
      b = {-2147483648.0, 2147483647.0, "-2147483648", "2147483647"};
      return true;
    default:
      return false;
  }
}

}  // namespace

// On false low and high are left as they were.
bool DefaultRange(uint8_t type, int width, std::string& low, std::string& high) {
  TypeBounds b;
  if (!BoundsOf(type, b)) return false;
  // Below this width there is no range; at it the low bound is width-1 nines (or the
  // nines of the width for unsigned types); above it the type's own bounds.
  int full = 0, partial_from = 0;
  bool is_signed = b.low < 0;
  switch (type) {
    case kGetByte:
      partial_from = 2;
      full = 3;
      break;
    case kGetWord:
      partial_from = 2;
      full = 5;
      break;
    case kGetInteger:
      partial_from = 5;
      full = 6;
      break;
    case kGetSignedByte:
      partial_from = 3;
      full = 4;
      break;
    case kGetLong:
      partial_from = 10;
      full = 11;
      break;
  }
  // For signed types partial_from is the digit count of the high bound, so from there on only the
  // low bound can be too wide for the field.
  if (width < partial_from) return false;
  if (width >= full) {
    low = b.low_text;
    high = b.high_text;
  } else if (is_signed) {
    // One column goes to the minus sign: a signed byte at its default width of 3 gets -99 to 127,
    // and the full -128 needs width 4.
    low = Nines(width - 1, true);
    high = b.high_text;
  } else {
    low = "0";
    // A word field of width 3 gets 0 to 999.
    high = Nines(width, false);
  }
  return true;
}

void ClampRange(uint8_t type, std::string& low, std::string& high) {
  TypeBounds b;
  if (!BoundsOf(type, b)) return;
  // Low is only ever raised and high only lowered; a bound already equal to the limit keeps its
  // own text.
  if (StrToReal(low) < b.low) low = b.low_text;
  if (StrToReal(high) > b.high) high = b.high_text;
}

}  // namespace qv
