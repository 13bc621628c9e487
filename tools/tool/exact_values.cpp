/*
 * Turns stored number and memo bytes into text without converting digits to binary, so none is
 * lost. ParseNumberText cuts a number into parts and JsonNumberText joins them again in JSON's
 * form. MemoTextAt works alone, on memo bytes held whole in memory.
 */
#include "tools/tool/exact_values.h"

#include <cstring>

#include "table/memo_file.h"

namespace qv::tool {
namespace {

constexpr uint64_t kTextBlock = kMemoBlock;

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// Takes the run of digits at i, possibly none, and leaves i just after it for the caller's next
// step.
std::string Digits(std::string_view t, size_t& i) {
  size_t a = i;
  while (i < t.size() && Digit(t[i])) ++i;
  return std::string(t.substr(a, i - a));
}

}  // namespace

bool ParseNumberText(std::string_view t, NumberText& n) {
  n = NumberText{};
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    n.negative = t[i] == '-';
    n.plus = t[i] == '+';
    ++i;
  }
  n.whole = Digits(t, i);
  n.point = i < t.size() && t[i] == '.';
  if (n.point) n.fraction = Digits(t, ++i);
  if (n.whole.empty() && n.fraction.empty()) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    n.exponent = t[i++];
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) n.exponent += t[i++];
    const std::string e = Digits(t, i);
    if (e.empty()) return false;
    n.exponent += e;
  }
  // Anything left over, such as a second point or a blank, makes the whole text no number.
  return i == t.size();
}

std::string JsonNumberText(const std::string& raw) {
  size_t a = raw.find_first_not_of(' ');
  if (a == std::string::npos) return "null";
  NumberText n;
  if (!ParseNumberText(std::string_view(raw).substr(a, raw.find_last_not_of(' ') + 1 - a), n))
    return "null";
  // Stored -007.50 gives -7.50, +.5 gives 0.5 and 5. gives 5.
  size_t z = n.whole.find_first_not_of('0');
  const std::string whole = z == std::string::npos ? "0" : n.whole.substr(z);
  return (n.negative ? "-" : "") + whole + (n.fraction.empty() ? "" : "." + n.fraction) +
         n.exponent;
}

bool MemoTextAt(const std::string& b, uint64_t block, std::string& text) {
  text.clear();
  // The first test keeps the product from overflowing on a huge block number. A block that starts
  // exactly at the end passes and gives an empty text.
  if (block >= b.size() / kTextBlock + 1 || block * kTextBlock > b.size()) return false;
  const size_t start = static_cast<size_t>(block * kTextBlock);
  const void* mark = std::memchr(b.data() + start, 0x1A, b.size() - start);
  const size_t end =
      mark ? static_cast<size_t>(static_cast<const char*>(mark) - b.data()) : b.size();
  text.reserve(end - start);
  for (size_t i = start; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    if ((c == 0x0D || c == 0x8D) && i + 1 < end && b[i + 1] == '\n') {
      text += '\n';
      ++i;
    } else {
      text += static_cast<char>(c);
    }
  }
  return true;
}

}  // namespace qv::tool
