// The folding Search uses, written out as the tests' model: a-z and eight accented
// letters of code page 437 take their capitals, nothing else changes; and spellings of
// a text in mixed case.
#pragma once

#include <cstdint>
#include <string>

namespace qv::test {

inline uint8_t ModelFold(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  const uint8_t pairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                              {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  for (const auto& p : pairs)
    if (c == p[0]) return p[1];
  return c;
}

// The text with each letter that has a small form in capitals or small, by coin.
template <class Rng>
std::string AnyCase(const std::string& text, Rng& rng) {
  std::string out;
  for (char ch : text) {
    uint8_t c = ModelFold(static_cast<uint8_t>(ch));
    if (rng() & 1)
      for (int small = 0; small < 256; ++small)
        if (small != c && ModelFold(static_cast<uint8_t>(small)) == c) {
          c = static_cast<uint8_t>(small);
          break;
        }
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace qv::test
