/*
 * Draws boxes, text and colours on a headless screen and reads the characters and attributes back
 * cell by cell. Many tests first fill the screen with a known pattern, so a cell that was wrongly
 * touched stands out. Colours, text window, coordinate mode, cursor shape and box animation are
 * settings that later calls pick up, so the order of calls within a test matters. Counters for
 * presented frames and beeps, together with the tick clock, make animation and sound testable, and
 * scripted input does the same for waiting on a key.
 */
#include "screen/screen_output.h"

#include "platform/console.h"
#include "platform/exit.h"
#include "screen/input_events.h"
#include "table/errors.h"
#include "tests/support/screen_test.h"

namespace qv {
namespace {

using test::ScreenTest;

class ScreenOutputTest : public ScreenTest {};

struct ShadowCase {
  int x2;
  int width;  // columns of right-hand shadow
};

class BoxShadowTest : public ScreenOutputTest, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(BoxShadowTest, ShadowCellsFollowTheRightEdge) {
  const ShadowCase c = GetParam();
  FillScreen(0x1E);
  const int x1 = 60, y1 = 5, y2 = 10;
  DrawBox(x1, y1, c.x2, y2, kFrameSingle | kBoxShadow, "");
  EXPECT_EQ(Ch(x1, y1), 0xDA);
  EXPECT_EQ(Ch(c.x2, y1), 0xBF);
  EXPECT_EQ(Ch(x1, y2), 0xC0);
  EXPECT_EQ(Ch(c.x2, y2), 0xD9);
  // Right-hand shadow: columns x2+1 .. x2+w on rows y1+1 .. y2+1; bottom shadow: row
  // y2+1 from x1+2 for x2-x1+w-1 cells. The cells keep their characters.
  const int count = c.x2 - x1 + c.width - 1;
  // For x2 = 78 and width 2, count is 78 - 60 + 2 - 1 = 19, so the bottom shadow covers columns 62
  // to 80 and the right one columns 79 and 80 on rows 6 to 11.
  auto shadow = [&](int col, int r) {
    bool right = col > c.x2 && col <= c.x2 + c.width && r > y1 && r <= y2 + 1;
    bool bottom = r == y2 + 1 && col >= x1 + 2 && col < x1 + 2 + count;
    return right || bottom;
  };
  // Goes one row below the shadow to catch any spill.
  for (int r = y1; r <= y2 + 2; ++r)
    for (int col = x1; col <= 80; ++col) {
      if (r <= y2 && col <= c.x2) continue;  // the box itself
      EXPECT_EQ(Attr(col, r), shadow(col, r) ? 0x08 : 0x1E) << "col " << col << " row " << r;
      // The fill runs through a to z by cell index, so each expected character can be worked out
      // from its position.
      EXPECT_EQ(Ch(col, r), static_cast<uint8_t>('a' + ((r - 1) * 80 + col - 1) % 26));
    }
}

// The screen ends at column 80, so a right edge at 78 leaves room for two shadow columns, 79 for
// one and 80 for none.
INSTANTIATE_TEST_SUITE_P(Columns, BoxShadowTest,
                         ::testing::Values(ShadowCase{78, 2}, ShadowCase{79, 1},
                                           ShadowCase{80, 0}));

TEST_F(ScreenOutputTest, NoShadowFlagLeavesTheSurroundings) {
  FillScreen(0x1E);
  DrawBox(60, 5, 78, 10, kFrameSingle, "");
  for (int r = 5; r <= 12; ++r) EXPECT_EQ(Attr(79, r), 0x1E);
  for (int col = 60; col <= 80; ++col) EXPECT_EQ(Attr(col, 11), 0x1E);
  EXPECT_EQ(Attr(65, 7), 0x07);  // the inside is cleared in the normal colour
  EXPECT_EQ(Ch(65, 7), ' ');
}

TEST_F(ScreenOutputTest, BoxOnTheLastRowHasNoBottomShadow) {
  FillScreen(0x1E);
  DrawBox(10, 20, 30, 25, kFrameSingle | kBoxShadow, "");
  // The right shadow starts one row below the top edge and stops at row 25; the bottom shadow
  // would fall on row 26, which does not exist.
  for (int r = 21; r <= 25; ++r) EXPECT_EQ(Attr(31, r), 0x08);
  EXPECT_EQ(Attr(31, 20), 0x1E);
  EXPECT_EQ(Ch(20, 25), 0xC4);  // the frame's bottom edge is untouched
  EXPECT_EQ(Attr(20, 25), 0x07);
}

TEST_F(ScreenOutputTest, FrameStyles) {
  struct Style {
    int flags;
    // Top and bottom are separate because style 3 uses different half blocks for them; one side
    // value serves both left and right.
    uint8_t tl, top, tr, side, bl, bottom, br;
  };
  const Style styles[] = {
      {1, 0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9}, {2, 0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xCD, 0xBC},
      {3, 0xDB, 0xDF, 0xDB, 0xDB, 0xDB, 0xDC, 0xDB}, {4, 0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xC4, 0xBD},
      {5, 0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xCD, 0xBE}, {9, 0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9},
  };
  for (const Style& s : styles) {
    DrawBox(5, 3, 15, 8, s.flags, "");
    SCOPED_TRACE(s.flags);
    EXPECT_EQ(Ch(5, 3), s.tl);
    EXPECT_EQ(Ch(10, 3), s.top);
    EXPECT_EQ(Ch(15, 3), s.tr);
    EXPECT_EQ(Ch(5, 5), s.side);
    EXPECT_EQ(Ch(15, 6), s.side);
    EXPECT_EQ(Ch(5, 8), s.bl);
    EXPECT_EQ(Ch(10, 8), s.bottom);
    EXPECT_EQ(Ch(15, 8), s.br);
  }
  // Refilled so that the blanks found below come from the box and not from earlier drawing.
  FillScreen(0x1E);
  DrawBox(5, 3, 15, 8, kFrameNone, "");
  EXPECT_EQ(Ch(5, 3), ' ');  // style 0: cleared, no frame
  EXPECT_EQ(Ch(15, 8), ' ');
}

TEST_F(ScreenOutputTest, TitleIsCentredOrCut) {
  DrawBox(10, 2, 20, 6, kFrameSingle, "AB");
  // Nine frame cells lie between the corners; two letters leave seven, four on the left and three
  // on the right.
  EXPECT_EQ(Text(15, 2, 2), "AB");
  EXPECT_EQ(Ch(14, 2), 0xC4);
  DrawBox(10, 2, 20, 6, kFrameSingle, "ABCDEFGHIJKLMNOP");
  // Cut to x2 - x1 characters from one column right of the corner: the last one
  // lands on the right corner.
  EXPECT_EQ(Text(10, 2, 12), std::string("\xDA") + "ABCDEFGHIJ" + " ");
}

TEST_F(ScreenOutputTest, ThreeDLookOnAColouredBackground) {
  SetColors(15, 1, 0, 7);  // normal 1Fh: light 19h, dark 10h
  // With both flags set the raised look wins: light top and left, dark bottom and right. The
  // corners take the colour of their side, not of the top or bottom edge.
  DrawBox(10, 5, 20, 9, kFrameSingle | kBoxRaised | kBoxSunken, "");
  const uint8_t light = 0x19, dark = 0x10;
  EXPECT_EQ(Attr(15, 5), light);  // top edge
  EXPECT_EQ(Attr(10, 7), light);  // left side
  EXPECT_EQ(Attr(10, 5), light);
  EXPECT_EQ(Attr(10, 9), light);
  EXPECT_EQ(Attr(15, 9), dark);  // bottom edge
  EXPECT_EQ(Attr(20, 7), dark);  // right side
  EXPECT_EQ(Attr(20, 5), dark);
  EXPECT_EQ(Attr(20, 9), dark);
  // Sunken alone swaps the two shades.
  DrawBox(30, 5, 40, 9, kFrameSingle | kBoxSunken, "");
  EXPECT_EQ(Attr(35, 5), dark);
  EXPECT_EQ(Attr(35, 9), light);
  // On a black background the edges keep the normal colour even with the raised flag.
  SetColors(7, 0, 0, 7);
  DrawBox(50, 5, 60, 9, kFrameSingle | kBoxRaised, "");
  EXPECT_EQ(Attr(55, 5), 0x07);
  EXPECT_EQ(Attr(55, 9), 0x07);
}

TEST_F(ScreenOutputTest, ExplodeDrawsGrowingFramesThenTheBox) {
  // Box 10..50 x 5..15: dx = 2, dy = 0.5; the frame reaches the corners after nine
  // intermediate frames, each one presented before its pause.
  DrawBox(10, 5, 50, 15, kFrameSingle, "");
  const auto plain = Snapshot();
  ClearScreen();
  // Presents the cleared screen before the count is read, so that the difference holds just the
  // frames of the animation.
  pc::Refresh();
  const int before = headless::PresentCount();
  const uint32_t t0 = pc::Ticks();
  SetExplodeDelay(1000);
  DrawBox(10, 5, 50, 15, kFrameSingle | kBoxExplode, "");
  EXPECT_EQ(headless::PresentCount() - before, 9);
  // The PC clock ticks about 18.2 times a second, so a pause of 1000 ms lasts at least 18 ticks.
  EXPECT_GE(pc::Ticks() - t0, 9u * 18);  // a real pause per step (instant here)
  EXPECT_TRUE(Snapshot() == plain);

  // Mode 0 explodes every box, any other mode none.
  struct ModeCase {
    int mode, flags, steps;
  };
  // The mode overrides the flag in both directions: mode 0 animates a box without it, and mode 1
  // suppresses it where it is given.
  for (ModeCase m : {ModeCase{0, kFrameSingle, 9}, ModeCase{1, kFrameSingle | kBoxExplode, 0},
                     ModeCase{2, kFrameSingle, 0}}) {
    SetExplodeMode(m.mode);
    ClearScreen();
    pc::Refresh();
    const int b = headless::PresentCount();
    DrawBox(10, 5, 50, 15, m.flags, "");
    EXPECT_EQ(headless::PresentCount() - b, m.steps) << "mode " << m.mode;
  }
}

TEST_F(ScreenOutputTest, DrawBoxKeepsTheCursorAndTheTextWindow) {
  con::Window(5, 5, 40, 20);
  con::GotoXY(3, 4);
  // The box is given in full-screen coordinates although a smaller window is active; that window
  // and the cursor inside it must be in force again afterwards.
  DrawBox(1, 1, 80, 25, kFrameDouble, "T");
  EXPECT_EQ(con::WhereX(), 3);
  EXPECT_EQ(con::WhereY(), 4);
  EXPECT_EQ(con::CurrentWindow().x1, 5);
  EXPECT_EQ(con::CurrentWindow().y2, 20);
}

TEST_F(ScreenOutputTest, WritesAreRelativeToTheWindowAndClippedAtTheEdge) {
  FillScreen(0x1E);
  con::Window(11, 6, 80, 25);
  WriteAt(2, 3, "Hi");
  // Column 11 + 2 - 1 = 12 and row 6 + 3 - 1 = 8. The cursor position stays relative to the
  // window, so it reads 2 + 2 = 4.
  EXPECT_EQ(Text(12, 8, 2), "Hi");
  EXPECT_EQ(Attr(12, 8), 0x07);
  EXPECT_EQ(con::WhereX(), 4);
  con::FullWindow();
  const auto before = Snapshot();
  WriteAt(78, 1, "ABCDEFG");  // nothing wraps onto row 2
  EXPECT_EQ(Text(78, 1, 3), "ABC");
  auto after = Snapshot();
  // Indexes 77 to 79 are columns 78 to 80 of row 1, the cells that took "ABC"; the rest must be
  // unchanged.
  for (int i = 0; i < 80 * 25; ++i)
    if (i < 77 || i > 79) {
      EXPECT_EQ(after[i], before[i]) << i;
    }
  WriteAt(1, 40, "beyond");  // a row below the screen writes nothing
  ColorAt(79, 25, 10, 14, 1);
  EXPECT_EQ(Attr(79, 25), 0x1E);
  EXPECT_EQ(Attr(80, 25), 0x1E);
  WriteAt(5, 0, "row0");  // row 0 counts as row 1
  EXPECT_EQ(Text(5, 1, 4), "row0");
}

TEST_F(ScreenOutputTest, ColorAtClearToEndAndClearScreen) {
  FillScreen(0x1E);
  ColorAt(3, 2, 2, 14, 1);
  EXPECT_EQ(Attr(3, 2), 0x1E);
  // 30 - 16 leaves foreground 14 and sets the blink bit 0x80, and 9 modulo 8 gives background 1:
  // 0x80 + 0x10 + 0x0E = 0x9E.
  ColorAt(3, 2, 2, 30, 9);  // blink from a foreground above 15, background modulo 8
  EXPECT_EQ(Attr(3, 2), 0x9E);
  EXPECT_EQ(Attr(5, 2), 0x1E);
  SetColors(15, 1, 0, 7);
  ClearToEnd(70, 3);
  EXPECT_EQ(Text(70, 3, 11), std::string(11, ' '));
  EXPECT_EQ(Attr(80, 3), 0x1F);
  EXPECT_EQ(Ch(69, 3), static_cast<uint8_t>('a' + (2 * 80 + 68) % 26));
  ClearScreen();
  EXPECT_EQ(headless::RowText(12), std::string(80, ' '));
  EXPECT_EQ(Attr(40, 12), 0x1F);
}

TEST_F(ScreenOutputTest, ZeroBasedModeReadsRowThenColumn) {
  SetZeroBased(true);
  WriteAt(0, 0, "A");
  WriteAt(4, 9, "B");    // row 4, column 9 counted from 0
  // Here a row past the end is clamped, while in 1-based mode such a row writes nothing.
  WriteAt(30, 90, "C");  // clamped to the last row and column
  SetZeroBased(false);
  EXPECT_EQ(Ch(1, 1), 'A');
  EXPECT_EQ(Ch(10, 5), 'B');
  EXPECT_EQ(Ch(80, 25), 'C');
  SetZeroBased(true);
  // The arguments are row and column pairs from 0: rows 1 to 5 and columns 2 to 12 become rows 2
  // to 6 and columns 3 to 13.
  DrawBox(1, 2, 5, 12, kFrameSingle, "");
  EXPECT_TRUE(ZeroBased());  // put back after the box
  SetZeroBased(false);
  EXPECT_EQ(Ch(3, 2), 0xDA);
  EXPECT_EQ(Ch(13, 6), 0xD9);
}

TEST_F(ScreenOutputTest, ColourStack) {
  SetColors(15, 1, 0, 7);
  SetSelectedColor(15, 2);
  PushColors();
  SetColors(7, 0, 15, 0);
  SetSelectedColor(0, 7);
  // Popping does not bring back a separate text attribute: it sets the restored normal colour,
  // 0x1F, in place of this one.
  con::SetTextAttr(0x4E);
  PopColors();
  EXPECT_EQ(NormalColor(), 0x1F);
  EXPECT_EQ(EnhancedColor(), 0x70);
  EXPECT_EQ(SelectedColor(), 0x2F);
  EXPECT_EQ(con::TextAttr(), 0x1F);

  {
    // While this object lives, an error is recorded and the call returns. Once its scope ends
    // errors are fatal again, and the same call throws ProgramEnded with code 228.
    NonFatalErrors nonfatal;
    PopColors();
    EXPECT_EQ(ErrorCode(), 228);
    EXPECT_EQ(ErrorText(), "Empty Colors Stack [PopColors]");
  }
  EXPECT_EQ(NormalColor(), 0x1F);
  try {
    PopColors();
    FAIL() << "an empty stack is fatal while errors are fatal";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 228);
  }
}

TEST_F(ScreenOutputTest, CursorShapesFollowTheDisplay) {
  uint8_t s = 0, e = 0;
  HideCursor();
  pc::GetCursorShape(s, e);
  // Bit 0x20 of the start line is what hides a text-mode cursor.
  EXPECT_EQ(s & 0x20, 0x20);
  EXPECT_FALSE(CursorVisible());
  ShowCursor();
  pc::GetCursorShape(s, e);
  EXPECT_EQ(s, 6);
  EXPECT_EQ(e, 7);
  SetInsertCursor(true);
  ShowCursor();
  pc::GetCursorShape(s, e);
  EXPECT_EQ(s, 4);
  EXPECT_TRUE(CursorVisible());

  // On this display the shapes use scan lines up to 13 instead of 7. The insert shape does not
  // survive the switch: the plain one, 12 to 13, comes first until it is set again.
  Reinstall({25, false, true});
  ShowCursor();
  pc::GetCursorShape(s, e);
  EXPECT_EQ(s, 12);
  EXPECT_EQ(e, 13);
  SetInsertCursor(true);
  ShowCursor();
  pc::GetCursorShape(s, e);
  EXPECT_EQ(s, 7);
  EXPECT_EQ(e, 13);
}

TEST_F(ScreenOutputTest, DisplayDetectionComesFromThePlatform) {
  EXPECT_TRUE(IsColorDisplay());
  EXPECT_EQ(VideoAdapter(), pc::AdapterCode());
  EXPECT_EQ(ScreenRows(), 25);
  Reinstall({43, false, true});
  EXPECT_FALSE(IsColorDisplay());
  EXPECT_EQ(ScreenRows(), 43);
}

TEST_F(ScreenOutputTest, BeepPlaysTheSetTones) {
  Beep();
  EXPECT_EQ(headless::BeepCount(), 0);  // silent by default
  SetBeep(1000, 2, 25);
  const uint32_t t0 = pc::Ticks();
  Beep();
  EXPECT_EQ(headless::BeepCount(), 2);
  // One tick is about 55 ms, so 75 ms must cross at least one tick boundary.
  EXPECT_GE(pc::Ticks() - t0, 1u);  // 75 ms: two tones and the pause between
}

TEST_F(ScreenOutputTest, CursorShapeInForceAtStartComesBackAtExit) {
  uint8_t s0 = 0, e0 = 0;
  // Read before anything changes the cursor, since this is the shape the exit procedures must
  // bring back.
  pc::GetCursorShape(s0, e0);
  HideCursor();
  RunExitProcs();
  uint8_t s = 0, e = 0;
  pc::GetCursorShape(s, e);
  EXPECT_EQ(s, s0);
  EXPECT_EQ(e, e0);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(ScreenOutputTest, WaitKeyTakesOneKeyOrAClick) {
  con::GotoXY(5, 3);
  headless::PushKey('a');
  headless::PushKey('b');
  WaitKey("Go on");
  EXPECT_EQ(Text(5, 3, 5), "Go on");
  EXPECT_EQ(NextKey(), 'b');  // only the first key was taken
  // The click alone ends the wait, so the z queued behind it is still there for NextKey.
  headless::PushClick(70, 20);
  headless::PushKey('z');
  WaitKey("");
  EXPECT_EQ(NextKey(), 'z');
  EXPECT_EQ(MouseStackDepth(), 0);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(ScreenOutputTest, WildCoordinatesWriteNothingOutsideTheBuffer) {
  FillScreen(0x1E);
  const auto before = Snapshot();
  // Makes each box animate, so the growing frames are also worked out from the wild corners.
  SetExplodeMode(0);
  DrawBox(-50, -50, -10, -10, kFrameSingle | kBoxShadow, "off");
  // Such a row times 80 does not fit in 32 bits, so coordinates have to be clipped before they
  // become a cell index.
  DrawBox(90, 30, 2000000000, 2000000000, kFrameDouble | kBoxShadow, "off");
  ColorAt(85, 3, 2000000000, 15, 4);
  ColorAt(70, 30, 50, 15, 4);
  WriteAt(81, 1, "beyond the edge");
  EXPECT_TRUE(Snapshot() == before);
  DrawBox(75, 23, 2000000000, 2000000000, kFrameSingle | kBoxShadow, "");
  EXPECT_EQ(Ch(75, 23), 0xDA);  // the part on the screen is drawn
  // The right and bottom edges lie off the screen, so column 80 shows plain top edge and row 25
  // plain side, with no corner in either place.
  EXPECT_EQ(Ch(80, 23), 0xC4);
  EXPECT_EQ(Ch(75, 25), 0xB3);
  ColorAt(79, 1, 2000000000, 15, 4);
  EXPECT_EQ(Attr(80, 1), 0x4F);
  EXPECT_EQ(Attr(1, 2), 0x1E);  // nothing wrapped onto the next row
}

}  // namespace
}  // namespace qv
