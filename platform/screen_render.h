// The terminal renderer: turns a frame of video memory into the bytes that bring an
// ANSI (ECMA-48) terminal from the previous frame to the next one.
//
// Pure: no terminal is touched; the terminal backend writes the result in one go.
// Damage-tracked: only cells that changed are written; the cursor is moved only where
// the next changed cell is not where the terminal's cursor already stands (a short
// run of unchanged cells on the same row is rewritten instead of jumping over it);
// the colour (SGR) is sent only when the attribute differs from the one in force.
// Every code page 437 byte is written as its Unicode glyph in UTF-8, or in the
// terminal's character set when the options give one (with look-alikes for what it
// lacks), so no byte of video memory ever reaches the terminal as a control character
// (00h shows as a blank).
//
// Colours: PC foreground 0-15 on background 0-7, bit 7 blink. With 16 or more
// terminal colours bright foregrounds use SGR 90-97; with 8 they use bold. The
// monochrome mapping (video mode 7) follows the MDA: 70h-like attributes (background
// 7, foreground 0) are reverse video, foreground 1 is underline, bit 3 is bold, bit 7
// blink, foreground and background 0 is invisible (concealed), everything else normal;
// except that dark grey on black (08h), invisible on the MDA, is drawn dim, so text in
// it (the browse's deleted records) stays readable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace qv::term {

struct Frame {
  int rows = 0;                  // 0: unknown (what the terminal shows is not known)
  std::vector<pc::Cell> cells;   // rows * 80, row-major
  int cur_col = 0, cur_row = 0;  // 0-based
  bool cursor_visible = true;
  bool insert_shape = false;
};

class TerminalCharset;

struct RenderOptions {
  bool mono = false;  // video mode 7 mapping
  // The terminal's character set (terminal_charset.h); none: UTF-8.
  const TerminalCharset* charset = nullptr;
  int colors = 16;  // the terminal's number of colours (8 or 16 and more)
  // Terminal strings (terminfo civis, cnorm and the cursor-style control); empty ones
  // are not sent.
  std::string hide_cursor = "\x1b[?25l";
  std::string show_cursor = "\x1b[?25h";
  std::string normal_shape = "\x1b[4 q";  // underline
  std::string insert_shape = "\x1b[2 q";  // block
};

// The bytes that turn the terminal from `prev` into `next`. The terminal's cursor is
// taken to stand where prev put it (its cursor position) and the colour in force to
// be unknown; a prev of unknown or different size redraws everything (clearing the
// terminal first, so that columns right of the 80 are blank).
std::string Render(const Frame& prev, const Frame& next, const RenderOptions& opt);

// The SGR sequence for a PC attribute ("\x1b[0;...m").
std::string AttrSgr(uint8_t attr, const RenderOptions& opt);

// Code page 437 glyphs: the Unicode scalar of every byte (00h gives U+0020).
char32_t Cp437ToUnicode(uint8_t ch);
// The code page 437 byte for a Unicode scalar (ASCII maps to itself, a few look-alikes
// such as Greek beta to their glyph), or -1 when the code page lacks it.
int UnicodeToCp437(char32_t u);
// Appends the UTF-8 form of a scalar.
void AppendUtf8(std::string& out, char32_t u);

}  // namespace qv::term
