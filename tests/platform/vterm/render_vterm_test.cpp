// The renderer against a terminal emulator: what the bytes do on a real (emulated)
// terminal, rather than what they look like.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen_render.h"
#include "tests/platform/render_frames.h"

namespace qv::term {
namespace {

// Feeds the bytes from Render into libvterm and reads the cells back as Shown values that compare
// with ==. CheckPairs brings one emulator to a frame by way of another frame and a second emulator
// straight there, then requires equal cells and cursors. That proves only that the two routes
// agree, so the last test also checks every byte and attribute value against fixed expectations.
struct Shown {
  uint32_t ch;
  int fg, bg;  // palette index, -1 default
  bool bold, blink, reverse, underline;
  bool operator==(const Shown&) const = default;
};

class Emulator {
 public:
  // vt_ owns the terminal; screen_ belongs to it and is released with it, so it must not be freed
  // separately. UTF-8 mode has to be on before the first Write, or multi-byte glyphs would be read
  // as separate characters.
  Emulator(int rows, int cols) : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }
  void Write(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  // Takes the column first, while VTermPos wants the row first. Colours become palette indexes,
  // with -1 for a default and -2 for a direct RGB colour, which therefore can't match an expected
  // index.
  Shown At(int col, int row) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    auto idx = [](const VTermColor& k) {
      if (VTERM_COLOR_IS_DEFAULT_FG(&k) || VTERM_COLOR_IS_DEFAULT_BG(&k)) return -1;
      return VTERM_COLOR_IS_INDEXED(&k) ? int(k.indexed.idx) : -2;
    };
    return Shown{c.chars[0],
                 idx(c.fg),
                 idx(c.bg),
                 bool(c.attrs.bold),
                 bool(c.attrs.blink),
                 bool(c.attrs.reverse),
                 c.attrs.underline != 0};
  }
  std::vector<Shown> Screen() const {
    std::vector<Shown> v;
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c) v.push_back(At(c, r));
    return v;
  }
  void Cursor(int& col, int& row) const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &p);
    col = p.col;
    row = p.row;
  }

 private:
  int rows_, cols_;
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_;
};

using test::Blank;
using test::Put;

// A few screens of the kinds the program draws.
std::vector<Frame> Frames(int rows) {
  std::vector<Frame> v;
  v.push_back(Blank(rows));
  Frame menu = Blank(rows, 0x1F);
  Put(menu, 10, 5, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB", 0x1E);
  Put(menu, 10, 6, "\xBA Titles \xBA", 0x1E);
  // One cell of another attribute inside a run of 0x1E, so the colours must change and change back
  // within the row.
  Put(menu, 11, 6, "T", 0x4E);
  Put(menu, 10, 7, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC", 0x1E);
  Put(menu, 12, 8, "\xB0\xB1\xB2\xDB", 0x08);
  menu.cur_col = 12;
  menu.cur_row = 6;
  v.push_back(menu);
  Frame form = menu;
  // The row is filled first because the text is shorter than 80 columns; the cells after it keep
  // attribute 0x70.
  Put(form, 0, rows - 1, std::string(80, ' '), 0x70);
  Put(form, 0, rows - 1, "F1 Help  \x18\x19 Move  Esc Quit", 0x70);
  Put(form, 79, rows - 1, "\x7F", 0x8F);  // the last cell, blinking
  Put(form, 70, 0, "ab  cd      ef", 0x2A);
  // The position stays at column 12, row 6 from menu, and CheckPairs compares it even though the
  // cursor is hidden.
  form.cursor_visible = false;
  v.push_back(form);
  Frame all = Blank(rows);
  // Byte i goes to column i % 64, row i / 64, with i as its attribute too: 0x41 (65) lands at
  // column 1, row 1. Bytes below 0x20 are included, and must arrive as glyphs and not act as
  // control codes.
  for (int i = 0; i < 256; ++i) Put(all, i % 64, i / 64, std::string(1, char(i)), uint8_t(i));
  all.cur_col = 79;
  all.cur_row = rows - 1;
  v.push_back(all);
  Frame shifted = all;  // every cell differs from `all`
  for (int i = 0; i < 256; ++i)
    Put(shifted, 1 + i % 64, i / 64, std::string(1, char(255 - i)), uint8_t(i ^ 0x77));
  v.push_back(shifted);
  return v;
}

std::string Where(int col, int row) {
  char b[64];
  std::snprintf(b, sizeof b, "column %d row %d", col + 1, row + 1);
  return b;
}

// Stops at the first differing cell, so one fault doesn't flood the log. The failure is non-fatal,
// and the caller goes on to the cursor and the remaining pairs.
void ExpectSameScreen(const Emulator& a, const Emulator& b, int rows, int cols,
                      const std::string& what) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      Shown x = a.At(c, r), y = b.At(c, r);
      if (!(x == y)) {
        ADD_FAILURE() << what << ": differs at " << Where(c, r) << ": U+" << std::hex << x.ch
                      << " fg " << std::dec << x.fg << " bg " << x.bg << " against U+" << std::hex
                      << y.ch << " fg " << std::dec << y.fg << " bg " << y.bg;
        return;
      }
    }
}

// Runs all ordered pairs, including a frame followed by itself, where nothing should change. Both
// emulators are new for each pair, so no state leaks from one to the next.
void CheckPairs(const RenderOptions& opt, int rows, int cols) {
  auto frames = Frames(rows);
  Frame unknown;
  for (size_t i = 0; i < frames.size(); ++i)
    for (size_t j = 0; j < frames.size(); ++j) {
      Emulator step(rows, cols), direct(rows, cols);
      step.Write(Render(unknown, frames[i], opt));
      step.Write(Render(frames[i], frames[j], opt));
      direct.Write(Render(unknown, frames[j], opt));
      ExpectSameScreen(step, direct, rows, cols,
                       "frame " + std::to_string(i) + " then " + std::to_string(j));
      int c1, r1, c2, r2;
      step.Cursor(c1, r1);
      direct.Cursor(c2, r2);
      EXPECT_EQ(Where(c1, r1), Where(c2, r2)) << "cursor, frame " << i << " then " << j;
      EXPECT_EQ(Where(c1, r1), Where(frames[j].cur_col, frames[j].cur_row));
    }
}

TEST(RenderOnEmulator, IncrementalEqualsDirectColour) {
  CheckPairs(RenderOptions{}, 25, 80);
}

// The 100-column run also compares the columns from 80 on, where Frames puts nothing.
TEST(RenderOnEmulator, IncrementalEqualsDirectWideTallMono) {
  RenderOptions mono;
  mono.mono = true;
  CheckPairs(mono, 30, 100);
  RenderOptions eight;
  eight.colors = 8;
  CheckPairs(eight, 25, 80);
}

TEST(RenderOnEmulator, EveryGlyphAndColourArrives) {
  Frame unknown;
  Frame all = Blank(25);
  for (int i = 0; i < 256; ++i) Put(all, i % 64, i / 64, std::string(1, char(i)), uint8_t(i));
  Emulator e(25, 80);
  e.Write(Render(unknown, all, RenderOptions{}));
  // PC attributes have blue in bit 0 and red in bit 2, ANSI the reverse, so 1 becomes 4 and 4
  // becomes 1.
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 256; ++i) {
    Shown s = e.At(i % 64, i / 64);
    uint32_t want = i == 0 ? 0 : Cp437ToUnicode(uint8_t(i));  // the emulator keeps a blank as 0
    if (want == ' ') want = 0;
    EXPECT_TRUE(s.ch == want || (i == 0x20 && s.ch == ' ') || (i == 0 && s.ch == ' '))
        << "byte " << i << " shows U+" << std::hex << s.ch;
    if (s.ch != 0) {
      EXPECT_EQ(UnicodeToCp437(s.ch), i == 0 ? 0x20 : i) << "byte " << i;
    }
    // The low four bits are the foreground, the next three the background, the top one blink. For
    // 0x9E the foreground 14 gives 3 + 8 = 11, the background 1 gives 4, and blink is set.
    int fg = i & 15, bg = (i >> 4) & 7;
    EXPECT_EQ(s.fg, kAnsi[fg & 7] + (fg & 8)) << "byte " << i;
    EXPECT_EQ(s.bg, kAnsi[bg]) << "byte " << i;
    EXPECT_EQ(s.blink, (i & 0x80) != 0) << "byte " << i;
  }
}

}  // namespace
}  // namespace qv::term
