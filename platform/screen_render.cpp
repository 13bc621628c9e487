// The terminal renderer (see screen_render.h).
#include "platform/screen_render.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "platform/terminal_charset.h"

namespace qv::term {
namespace {

// Code page 437 as displayed: 00h-1Fh and 7Fh are the PC's graphic characters.
constexpr char16_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// PC colour order (blue, green, cyan, red ...) to the ANSI order (red, green, yellow,
// blue ...).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Cells of unchanged text rewritten rather than jumped over (a jump costs 6-8 bytes).
constexpr int kMaxGap = 4;

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

void MoveTo(std::string& out, int col0, int row0) {
  out += "\x1b[";
  AppendNumber(out, row0 + 1);
  out += ';';
  AppendNumber(out, col0 + 1);
  out += 'H';
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t ch) {
  return kCp437[ch];
}

int UnicodeToCp437(char32_t u) {
  static const auto* map = [] {
    auto* m = new std::unordered_map<char32_t, uint8_t>;
    for (int b = 255; b >= 1; --b) (*m)[kCp437[b]] = static_cast<uint8_t>(b);
    // Characters that look the same as a code page 437 glyph.
    const std::pair<char32_t, uint8_t> aliases[] = {
        {0x03B2, 0xE1},                  // Greek small beta: the sharp s doubles as beta
        {0x2126, 0xEA},                  // Ohm sign
        {0x2205, 0xED},                  // empty set
        {0x00F8, 0xED},                  // o with stroke
        {0x2208, 0xEE},                  // element of
        {0x220A, 0xEE}, {0x2211, 0xE4},  // n-ary summation
    };
    for (auto [u, b] : aliases) m->emplace(u, b);
    return m;
  }();
  if (u < 0x80) return static_cast<int>(u);
  auto it = map->find(u);
  return it == map->end() ? -1 : it->second;
}

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

std::string AttrSgr(uint8_t attr, const RenderOptions& opt) {
  std::string s = "\x1b[0";
  int fg = attr & 0x0F, bg = (attr >> 4) & 7;
  bool blink = attr & 0x80;
  if (opt.mono) {
    if (fg == 8 && bg == 0) {
      // Dark grey on black, which the MDA does not show at all, is drawn dim: the kit
      // uses it for text that must stay readable (the browse's deleted records).
      s += ";2";
    } else {
      if ((fg & 7) == 0 && bg == 7) {
        s += ";7";  // reverse video
      } else if (fg == 0 && bg == 0) {
        s += ";8";  // nothing shows
      } else if ((fg & 7) == 1) {
        s += ";4";
      }
      if (fg & 8) s += ";1";
    }
  } else {
    if (fg >= 8 && opt.colors < 16) {
      s += ";1;3";
      AppendNumber(s, kAnsi[fg & 7]);
    } else {
      s += fg >= 8 ? ";9" : ";3";
      AppendNumber(s, kAnsi[fg & 7]);
    }
    s += ";4";
    AppendNumber(s, kAnsi[bg]);
  }
  if (blink) s += ";5";
  s += 'm';
  return s;
}

std::string Render(const Frame& prev, const Frame& next, const RenderOptions& opt) {
  std::string out;
  const int rows = next.rows;
  const size_t n = static_cast<size_t>(rows) * pc::kColumns;
  if (rows <= 0 || next.cells.size() < n) return out;
  bool full = prev.rows != rows || prev.cells.size() < n;

  // The terminal's cursor: where the previous frame left it (-1: not known).
  int tc = full ? -1 : prev.cur_col, tr = full ? -1 : prev.cur_row;
  int pen = -1;  // attribute in force, -1: not known
  bool hidden = false;
  auto hide = [&] {
    if (!hidden && (full || prev.cursor_visible)) out += opt.hide_cursor;
    hidden = true;
  };
  if (full) {
    hide();
    out += "\x1b[0m\x1b[2J";
  }

  auto put = [&](int col, int row) {
    const pc::Cell& c = next.cells[static_cast<size_t>(row) * pc::kColumns + col];
    if (c.attr != pen) {
      out += AttrSgr(c.attr, opt);
      pen = c.attr;
    }
    if (opt.charset)
      out += opt.charset->Glyph(c.ch);
    else
      AppendUtf8(out, Cp437ToUnicode(c.ch));
    // After the last column the terminal may wrap or stay: the position is unknown.
    if (++tc >= pc::kColumns) tc = tr = -1;
  };

  for (int row = 0; row < rows; ++row) {
    const pc::Cell* a = full ? nullptr : &prev.cells[static_cast<size_t>(row) * pc::kColumns];
    const pc::Cell* b = &next.cells[static_cast<size_t>(row) * pc::kColumns];
    for (int col = 0; col < pc::kColumns; ++col) {
      if (a && a[col] == b[col]) continue;
      hide();
      if (tr == row && tc >= 0 && tc < col && col - tc <= kMaxGap) {
        while (tc < col) put(tc, row);  // cheaper than a jump
      } else if (tr != row || tc != col) {
        MoveTo(out, col, row);
        tc = col;
        tr = row;
      }
      put(col, row);
    }
  }

  int cc = std::clamp(next.cur_col, 0, pc::kColumns - 1);
  int cr = std::clamp(next.cur_row, 0, rows - 1);
  if (tc != cc || tr != cr) MoveTo(out, cc, cr);
  // The shape follows the frame even while the cursor is hidden, so that it is right
  // when the cursor shows again.
  if (full || prev.insert_shape != next.insert_shape)
    out += next.insert_shape ? opt.insert_shape : opt.normal_shape;
  if (next.cursor_visible) {
    if (hidden || full || !prev.cursor_visible) out += opt.show_cursor;
  } else if (!hidden && prev.cursor_visible) {
    out += opt.hide_cursor;
  }
  return out;
}

}  // namespace qv::term
