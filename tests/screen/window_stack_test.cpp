/*
 * Checks that saved screen rectangles come back cell for cell, both through the window stack and
 * through a ScreenSave filled and restored directly. The tests take a snapshot, draw over or clear
 * the screen, restore, and compare characters and attributes.
 */
#include "screen/window_stack.h"

#include "platform/console.h"
#include "screen/screen_output.h"
#include "table/errors.h"
#include "tests/support/screen_test.h"

namespace qv {
namespace {

using test::ScreenTest;

class WindowStackTest : public ScreenTest {};

TEST_F(WindowStackTest, NestedPushesComeBackInReverseOrder) {
  FillScreen(0x1E);
  ColorAt(1, 1, 80, 4, 2);  // a row of another colour, to see attributes come back
  const auto before = Snapshot();
  // The box ends at column 40, row 12; its shadow reaches two columns and one row further. A
  // smaller rectangle would leave shadow cells behind after the pop.
  PushWindow(5, 1, 42, 13);  // the box and its shadow
  SetColors(15, 1, 0, 7);
  DrawBox(5, 1, 40, 12, kFrameDouble | kBoxShadow, "One");
  const auto middle = Snapshot();
  PushWindow(30, 8, 70, 20);
  DrawBox(30, 8, 68, 19, kFrameSingle | kBoxShadow, "Two");
  EXPECT_EQ(WindowDepth(), 2);
  PopWindow();
  EXPECT_TRUE(Snapshot() == middle);
  PopWindow();
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(WindowStackTest, PopOnAnEmptyStackReports218AndLeavesTheScreen) {
  FillScreen(0x1E);
  const auto before = Snapshot();
  NonFatalErrors nonfatal;
  PopWindow();
  EXPECT_EQ(ErrorCode(), 218);
  EXPECT_EQ(ErrorText(), "Empty Window Stack [PopWindow]");
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(WindowStackTest, FillWindowWith255SavesTheTextWindow) {
  FillScreen(0x1E);
  const auto before = Snapshot();
  con::Window(10, 5, 30, 9);
  ScreenSave save;
  // With 255 as the first coordinate the rectangle comes from the current text window.
  FillWindow(255, 0, 0, 0, save);
  EXPECT_EQ(save.x1, 10);
  EXPECT_EQ(save.y2, 9);
  // 21 columns by 5 rows, two bytes a cell: 210.
  EXPECT_EQ(save.size, 21u * 5 * 2);
  con::FullWindow();
  ClearScreen();
  RestoreWindow(save);
  EXPECT_FALSE(save.HasBuffer());  // freed
  auto after = Snapshot();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      bool inside = c >= 10 && c <= 30 && r >= 5 && r <= 9;
      // Screen coordinates are 1-based, the snapshot is a 0-based run of rows: column 10, row 5 is
      // index 329.
      const pc::Cell cell = after[(r - 1) * 80 + c - 1];
      if (inside)
        EXPECT_EQ(cell, before[(r - 1) * 80 + c - 1]);
      else
        EXPECT_EQ(cell.ch, ' ');
    }
  RestoreWindow(save);  // a save without buffer restores nothing
  EXPECT_TRUE(Snapshot() == after);
}

TEST_F(WindowStackTest, KeptSavesRestoreTwiceAndEdgesAreClipped) {
  FillScreen(0x1E);
  const auto before = Snapshot();
  ScreenSave save;
  FillWindow(70, 20, 90, 30, save);  // beyond the right and bottom edges
  EXPECT_EQ(save.x2, 80);
  EXPECT_EQ(save.y2, 25);
  // Without this the first restore would free the buffer, and the second would have nothing to put
  // back.
  save.keep = true;
  ClearScreen();
  RestoreWindow(save);
  EXPECT_TRUE(save.HasBuffer());
  ClearScreen();
  RestoreWindow(save);
  for (int r = 20; r <= 25; ++r)
    for (int c = 70; c <= 80; ++c)
      EXPECT_EQ(pc::CellAt(c - 1, r - 1), before[(r - 1) * 80 + c - 1]);
  // Column 69 lies just left of the saved rectangle, so it must stay blank from the clear.
  EXPECT_EQ(Ch(69, 22), ' ');
}

}  // namespace
}  // namespace qv
