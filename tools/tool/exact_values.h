// Values exactly as a table stores them, for dump: numbers as written (other writers
// store more digits than the declared decimals, or an exponent), memo texts whole with
// their last line end. Pure functions over bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::tool {

// The parts of a number text as other writers store it: an optional sign, digits with
// at most one point, an optional exponent (e or E, an optional sign, digits); at least
// one digit before the exponent. No blanks.
struct NumberText {
  bool negative = false, plus = false;  // the sign given
  std::string whole, fraction;          // the digits before and after the point
  bool point = false;
  std::string exponent;  // "" or the letter, its sign and digits as given
};
bool ParseNumberText(std::string_view text, NumberText& number);

// The number text of a numeric field as a JSON number: the digits as stored, changed
// only where JSON asks it ("+" and leading zeros dropped, "0" before a leading point,
// a trailing point dropped). "null" for a blank field or one that holds no number.
std::string JsonNumberText(const std::string& raw);

// The memo text starting at block of a memo file's bytes: everything up to the first
// end mark 0x1A (or the end of the file), each line end (0D 0A, or 8D 0A of a line the
// editor wrapped) given as a line feed. False when the block lies past the end of the
// file.
bool MemoTextAt(const std::string& memo_bytes, uint64_t block, std::string& text);

}  // namespace qv::tool
