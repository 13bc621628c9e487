// The small text helpers every layer needs on field texts: blanks cut from either end,
// ASCII upper case. Blanks are spaces only (field texts are padded with spaces; a tab or
// a NUL in a stored value is data).
#pragma once

#include <string>
#include <string_view>

namespace qv::text {

inline std::string TrimRight(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}
inline std::string TrimLeft(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a));
}
inline std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return std::string();
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(a, e - a + 1));
}
inline std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace qv::text
