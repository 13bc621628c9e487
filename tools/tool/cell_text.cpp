/*
 * Decodes UTF-8 one code point at a time and lays it out in terminal columns. NextChar yields a
 * code point and moves the position on, Shown swaps controls for visible characters, and only then
 * is the width taken, so measuring and drawing agree. The plain conversions stream over the text,
 * while the two that cut by column first build a list of cells. Case folding shares the decoder
 * but leaves controls as they are.
 */
#include "tools/tool/cell_text.h"

#include <cstdint>
#include <vector>

#include "platform/screen_render.h"

namespace qv::tool {
namespace {

constexpr char32_t kBad = 0xFFFD;

// The next character of the text from `at` (moved past it); a byte that starts no
// valid sequence is one bad character.
char32_t NextChar(std::string_view s, size_t& at) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t c = b(at);
  if (c < 0x80) {
    ++at;
    return c;
  }
  size_t n = 0;
  char32_t u = 0, least = 0;
  // C0 and C1 could only start overlong forms and F5 up would pass U+10FFFF, so these fall to the
  // bad branch. Example: C3 A9 gives u = 3, then 3 << 6 | 0x29 = U+00E9.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 1, u = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 2, u = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 3, u = c & 0x07, least = 0x10000;
  } else {
    ++at;
    return kBad;
  }
  for (size_t i = 1; i <= n; ++i) {
    if (at + i >= s.size() || (b(at + i) & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the byte that broke the sequence is decoded afresh: E2
      // 41 gives U+FFFD, then "A".
      ++at;
      return kBad;
    }
    u = u << 6 | (b(at + i) & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 gives 0, below 0x800), surrogates and values past the Unicode
  // range.
  if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
    ++at;
    return kBad;
  }
  at += n + 1;
  return u;
}

// What a character shows as: control characters as pictures.
char32_t Shown(char32_t u) {
  if (u < 0x20) return 0x2400 + u;
  if (u == 0x7F) return 0x2421;
  if (u >= 0x80 && u <= 0x9F) return kBad;
  return u;
}

bool Combining(char32_t u) {
  return (u >= 0x0300 && u <= 0x036F) || (u >= 0x0483 && u <= 0x0489) ||
         (u >= 0x0591 && u <= 0x05BD) || (u >= 0x0610 && u <= 0x061A) ||
         (u >= 0x064B && u <= 0x065F) || (u >= 0x0E31 && u <= 0x0E31) ||
         (u >= 0x0E34 && u <= 0x0E3A) || (u >= 0x0E47 && u <= 0x0E4E) ||
         (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
         (u >= 0x200B && u <= 0x200F) || (u >= 0x20D0 && u <= 0x20FF) ||
         (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xFE20 && u <= 0xFE2F) || u == 0xFEFF;
}

// FF00-FF60 stops short of the halfwidth katakana from U+FF61, which take one column.
bool Wide(char32_t u) {
  return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) ||
         (u >= 0x3041 && u <= 0x33FF) || (u >= 0x3400 && u <= 0x4DBF) ||
         (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xA000 && u <= 0xA4CF) ||
         (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
         (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x1F300 && u <= 0x1F64F) ||
         (u >= 0x1F900 && u <= 0x1F9FF) || (u >= 0x20000 && u <= 0x3FFFD);
}

int Width(char32_t u) {
  if (Combining(u)) return 0;
  return Wide(u) ? 2 : 1;
}

void Append(std::string& out, char32_t u) {
  term::AppendUtf8(out, u);
}

// Holds the character as shown, so code that joins cells needs no further replacement of controls.
struct Cell {
  char32_t u;
  int width;
};

std::vector<Cell> Cells(std::string_view s) {
  std::vector<Cell> out;
  size_t at = 0;
  while (at < s.size()) {
    const char32_t u = Shown(NextChar(s, at));
    out.push_back({u, Width(u)});
  }
  return out;
}

// Combining marks at the very start have nothing to join: they show alone.
std::string Join(const std::vector<Cell>& cells, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) Append(out, cells[i].u);
  return out;
}

char32_t Fold(char32_t u) {
  if (u >= 'A' && u <= 'Z') return u + 32;
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 32;
  if (u >= 0x100 && u <= 0x17F && u != 0x130 && u != 0x131 && u != 0x138 && u != 0x149 &&
      u != 0x17F) {
    // Latin Extended-A pairs: even upper, odd lower, except the stretch 0x139-0x148 and
    // 0x179-0x17E, which pair odd upper with even lower.
    const bool odd_pairs = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
    if (odd_pairs ? (u % 2 == 1) : (u % 2 == 0)) return u + 1;
    return u;
  }
  // 0x3A2 is unassigned; adding 32 would turn it into the final sigma, 0x3C2.
  if (u >= 0x391 && u <= 0x3AB && u != 0x3A2) return u + 32;
  if (u >= 0x410 && u <= 0x42F) return u + 32;
  // This row lies 80 below its lower case: 0x401 becomes 0x451.
  if (u >= 0x400 && u <= 0x40F) return u + 80;
  return u;
}

}  // namespace

std::string CellSafe(std::string_view utf8) {
  std::string out;
  size_t at = 0;
  while (at < utf8.size()) Append(out, Shown(NextChar(utf8, at)));
  return out;
}

size_t CellWidth(std::string_view utf8) {
  size_t w = 0, at = 0;
  while (at < utf8.size()) w += static_cast<size_t>(Width(Shown(NextChar(utf8, at))));
  return w;
}

std::string FitCells(std::string_view utf8, size_t width) {
  const std::vector<Cell> cells = Cells(utf8);
  size_t total = 0;
  for (const Cell& c : cells) total += static_cast<size_t>(c.width);
  if (total <= width) return Join(cells, 0, cells.size()) + std::string(width - total, ' ');
  // Must come before width - 1 below, which would wrap round for zero.
  if (width == 0) return {};
  // Room for the ellipsis in the last column.
  size_t used = 0, i = 0;
  while (i < cells.size() && used + static_cast<size_t>(cells[i].width) <= width - 1) {
    used += static_cast<size_t>(cells[i].width);
    ++i;
  }
  while (i < cells.size() && cells[i].width == 0) ++i;  // marks of the last character shown
  // The blank fills a column that a wide character could not use: three wide characters in width 4
  // give one of them, a blank and the ellipsis.
  return Join(cells, 0, i) + std::string(width - 1 - used, ' ') + "\u2026";
}

std::string CellsFrom(std::string_view utf8, size_t skip, size_t width) {
  const std::vector<Cell> cells = Cells(utf8);
  size_t col = 0, i = 0;
  std::string out;
  // Passes cells that end at or before `skip`; zero-width marks there go too, even when `skip` is
  // 0.
  while (i < cells.size() && col + static_cast<size_t>(cells[i].width) <= skip) {
    col += static_cast<size_t>(cells[i].width);
    ++i;
  }
  size_t used = 0;
  // With `skip` 1 and a leading wide character, col stays 0 and the character's right half becomes
  // the blank. Text that ends before `skip` leaves only padding.
  if (col < skip && i < cells.size()) {  // a wide character cut by the left edge
    ++i;
    out += ' ';
    used = 1;
  }
  while (i < cells.size() && cells[i].width == 0) ++i;
  // A wide character that would cross the right edge ends the loop, and padding takes its column.
  while (i < cells.size() && used + static_cast<size_t>(cells[i].width) <= width) {
    Append(out, cells[i].u);
    used += static_cast<size_t>(cells[i].width);
    ++i;
  }
  while (i < cells.size() && cells[i].width == 0) Append(out, cells[i++].u);
  return out + std::string(width - used, ' ');
}

// The result is for comparing, not for display: controls stay raw, and different bad bytes all
// become U+FFFD and so compare equal.
std::string FoldCase(std::string_view utf8) {
  std::string out;
  size_t at = 0;
  while (at < utf8.size()) Append(out, Fold(NextChar(utf8, at)));
  return out;
}

}  // namespace qv::tool
