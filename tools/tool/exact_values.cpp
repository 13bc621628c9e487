#include "tools/tool/exact_values.h"

#include <cstring>

#include "table/memo_file.h"

namespace qv::tool {
namespace {

constexpr uint64_t kTextBlock = kMemoBlock;

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

std::string Digits(const std::string& t, size_t& i) {
  size_t a = i;
  while (i < t.size() && Digit(t[i])) ++i;
  return t.substr(a, i - a);
}

}  // namespace

std::string JsonNumberText(const std::string& raw) {
  size_t a = raw.find_first_not_of(' ');
  if (a == std::string::npos) return "null";
  const std::string t = raw.substr(a, raw.find_last_not_of(' ') + 1 - a);
  size_t i = 0;
  std::string sign;
  if (t[i] == '-' || t[i] == '+') sign = t[i++] == '-' ? "-" : "";
  std::string whole = Digits(t, i), fraction;
  const bool point = i < t.size() && t[i] == '.';
  if (point) fraction = Digits(t, ++i);
  if (whole.empty() && fraction.empty()) return "null";
  std::string exponent;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    exponent = t[i++];
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) exponent += t[i++];
    const std::string e = Digits(t, i);
    if (e.empty()) return "null";
    exponent += e;
  }
  if (i != t.size()) return "null";
  size_t z = whole.find_first_not_of('0');
  whole = z == std::string::npos ? "0" : whole.substr(z);
  return sign + whole + (fraction.empty() ? "" : "." + fraction) + exponent;
}

bool MemoTextAt(const std::string& b, uint64_t block, std::string& text) {
  text.clear();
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
