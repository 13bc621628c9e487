// Upper and lower case of the PC character set (code page 437) as the kit knows it: the
// letters a-z and the eight accented small letters that have capitals in the set. Every
// other byte is its own case. The screen kit's UpCaseChar and LowCaseChar and the table
// engine's case-blind Search both fold through these tables, so they always agree.
#pragma once

#include <array>
#include <cstdint>

namespace qv::pc {

// A small letter of the set and its capital.
struct CasePair {
  uint8_t lower, upper;
};
inline constexpr CasePair kAccentedPairs[] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                              {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92},
                                              {0x94, 0x99}, {0xA4, 0xA5}};

namespace detail {
constexpr std::array<uint8_t, 256> MakeCaseTable(bool upper) {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) {
    if (upper)
      t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 32);
    else
      t[static_cast<size_t>(c - 32)] = static_cast<uint8_t>(c);
  }
  for (const auto& p : kAccentedPairs) {
    if (upper)
      t[p.lower] = p.upper;
    else
      t[p.upper] = p.lower;
  }
  return t;
}
}  // namespace detail

// The capital of every byte, and the small letter of every byte.
inline constexpr std::array<uint8_t, 256> kUpperCase = detail::MakeCaseTable(true);
inline constexpr std::array<uint8_t, 256> kLowerCase = detail::MakeCaseTable(false);

}  // namespace qv::pc
