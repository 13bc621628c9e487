/*
 * Checks the byte strings that turn one screen frame into the next on a terminal. The tests build
 * an old and a new frame, pass both to Render and compare the output exactly, or count and search
 * it where only part matters. AttrSgr and the code page 437 conversions are checked directly. The
 * cases share no state apart from the constant default options.
 */
#include "platform/screen_render.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/render_frames.h"

namespace qv::term {
namespace {

using test::Blank;
using test::Put;

size_t CountOf(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// Only the escape byte is replaced, so glyph bytes stay as they are. Expected strings go through
// it too, which keeps the comparison exact and failure messages readable.
std::string Printable(const std::string& s) {
  std::string o;
  for (unsigned char c : s)
    o += c == 0x1b ? std::string("\\e") : std::string(1, static_cast<char>(c));
  return o;
}

const RenderOptions kOpt;

// The low four bits are the foreground, the next three the background, and bit 7 blinks. 1Eh is
// foreground Eh, bright yellow (93), on background 1, blue (44): PC and ANSI number the colours
// differently. With eight colours the brightness becomes bold, 1;33.
TEST(ScreenRender, AttributeToSgr) {
  RenderOptions eight;
  eight.colors = 8;
  RenderOptions mono;
  mono.mono = true;
  const struct {
    uint8_t attr;
    const RenderOptions* opt;
    const char* sgr;
  } cases[] = {
      {0x07, &kOpt, "\x1b[0;37;40m"},
      {0x1E, &kOpt, "\x1b[0;93;44m"},
      {0x4F, &kOpt, "\x1b[0;97;41m"},
      {0x70, &kOpt, "\x1b[0;30;47m"},
      {0x8E, &kOpt, "\x1b[0;93;40;5m"},
      {0x36, &kOpt, "\x1b[0;33;46m"},
      {0x1E, &eight, "\x1b[0;1;33;44m"},
      {0x07, &mono, "\x1b[0m"},
      {0x70, &mono, "\x1b[0;7m"},
      {0x0F, &mono, "\x1b[0;1m"},
      {0x01, &mono, "\x1b[0;4m"},
      {0x00, &mono, "\x1b[0;8m"},
      {0xF0, &mono, "\x1b[0;7;5m"},
      {0x1F, &mono, "\x1b[0;1m"},
      // Dark grey on black is dim, not hidden; only black on black is.
      {0x08, &mono, "\x1b[0;2m"},
      {0x88, &mono, "\x1b[0;2;5m"},
      {0x80, &mono, "\x1b[0;8;5m"},
  };
  for (auto c : cases)
    EXPECT_EQ(Printable(AttrSgr(c.attr, *c.opt)), Printable(c.sgr)) << "attribute " << int(c.attr);
}

TEST(ScreenRender, SameFrameWritesNothing) {
  Frame a = Blank();
  Put(a, 3, 3, "Hello", 0x1F);
  EXPECT_EQ(Render(a, a, kOpt), "");
}

TEST(ScreenRender, OneChangeIsOneJumpOneColourOneGlyph) {
  Frame a = Blank(), b = Blank();
  a.cur_col = b.cur_col = 0;
  a.cur_row = b.cur_row = 0;
  Put(b, 9, 4, "\xC9", 0x1E);
  // Positions sent are 1-based, so column 9, row 4 becomes 5;10. The cursor is hidden while
  // drawing, then returned to its place and shown.
  EXPECT_EQ(Printable(Render(a, b, kOpt)),
            Printable("\x1b[?25l\x1b[5;10H\x1b[0;93;44m\xE2\x95\x94\x1b[1;1H\x1b[?25h"));
}

TEST(ScreenRender, JumpsOnlyOverLongGapsAndColoursOnlyOnChange) {
  Frame a = Blank(), b = Blank();
  Put(b, 0, 2, "ab", 0x07);
  Put(b, 5, 2, "cd", 0x07);   // gap of 3 cells: rewritten
  Put(b, 40, 2, "ef", 0x07);  // far away: a jump
  Put(b, 0, 3, "gh", 0x70);
  // The counts work because the text holds neither "H" nor "m", the final letters of the jump and
  // colour sequences.
  std::string out = Render(a, b, kOpt);
  // Jumps: row 3 start, column 41, row 4, and the cursor home.
  EXPECT_EQ(CountOf(out, "H"), 4u) << Printable(out);
  EXPECT_NE(out.find("ab   cd"), std::string::npos) << Printable(out);
  EXPECT_EQ(CountOf(out, "m"), 2u) << Printable(out);
}

TEST(ScreenRender, CursorMovesAndShapesWithoutCellChanges) {
  Frame a = Blank(), b = Blank();
  b.cur_col = 10;
  b.cur_row = 2;
  EXPECT_EQ(Printable(Render(a, b, kOpt)), Printable("\x1b[3;11H"));
  Frame c = b;
  c.cursor_visible = false;
  EXPECT_EQ(Printable(Render(b, c, kOpt)), Printable("\x1b[?25l"));
  Frame d = b;
  d.insert_shape = true;
  EXPECT_EQ(Printable(Render(b, d, kOpt)), Printable("\x1b[2 q"));
  // A shape changed while the cursor is hidden is in force when it shows again.
  Frame e = c;
  // The shape goes out even while the cursor is hidden, so the later step from e to d needs only
  // the show sequence.
  e.insert_shape = true;
  EXPECT_EQ(Printable(Render(b, e, kOpt)), Printable("\x1b[2 q\x1b[?25l"));
  EXPECT_EQ(Printable(Render(e, d, kOpt)), Printable("\x1b[?25h"));
}

TEST(ScreenRender, UnknownOrResizedPreviousRedrawsAll) {
  Frame unknown;
  Frame b = Blank(30);
  std::string out = Render(unknown, b, kOpt);
  EXPECT_EQ(out.rfind("\x1b[?25l\x1b[0m\x1b[2J", 0), 0u) << Printable(out.substr(0, 40));
  EXPECT_GE(CountOf(out, " "), 30u * 80u);
  Frame a = Blank(25);
  EXPECT_NE(Render(a, b, kOpt).find("\x1b[2J"), std::string::npos);
}

TEST(ScreenRender, NoCellByteReachesTheTerminalAsAControl) {
  Frame a = Blank(), b = Blank();
  // The 256 cells fill three rows of 80 and 16 cells of the fourth.
  for (int i = 0; i < 256; ++i) b.cells[i] = pc::Cell{static_cast<uint8_t>(i), 0x07};
  std::string out = Render(a, b, kOpt);
  // Remove the control sequences the renderer itself sends; no other byte below 20h
  // or 7Fh may remain.
  std::string rest;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      // Here i is on the sequence's final byte, and the loop's own increment steps past it.
      continue;
    }
    rest += out[i];
  }
  // Unsigned, because as negative chars the UTF-8 bytes would count as below 20h.
  for (unsigned char c : rest) EXPECT_FALSE(c < 0x20 || c == 0x7F) << "byte " << int(c);
}

TEST(ScreenRender, Cp437TableRoundTrips) {
  // Starts at 1: byte 0 shows as a space, which converts back to 20h.
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << "byte " << b;
  const struct {
    uint8_t b;
    char32_t u;
  } known[] = {{0x01, 0x263A}, {0x7F, 0x2302}, {0x10, 0x25BA}, {0x1B, 0x2190}, {0xB3, 0x2502},
               {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFF, 0x00A0}, {0x9B, 0x00A2}, {0x00, 0x0020}};
  for (auto k : known) EXPECT_EQ(Cp437ToUnicode(k.b), k.u) << "byte " << int(k.b);
  EXPECT_EQ(UnicodeToCp437(0x20AC), -1);  // the euro sign
  // Beta shares E1h with the sharp s, so this direction accepts both, while E1h itself gives only
  // 00DFh.
  EXPECT_EQ(UnicodeToCp437(0x03B2), 0xE1);
}

}  // namespace
}  // namespace qv::term
