/*
 * Checks the text console against a simulated screen: text goes in through the window calls, and
 * characters, attributes and beeps are read back through headless. Window, cursor and text
 * attribute persist between calls, so the steps within a test build on each other and cannot be
 * reordered. Cursor positions count from 1 inside the window, headless positions from 1 on the
 * whole screen.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/pc.h"
#include "tests/support/kit_test.h"

namespace qv::con {
namespace {

class ConsoleTest : public test::PlatformTest {};

TEST_F(ConsoleTest, WriteWrapsAndScrollsInsideTheWindow) {
  // CellAt counts from 0, unlike the headless readers; the dots reveal a write outside the window.
  for (int c = 1; c <= 80; ++c)
    for (int r = 1; r <= 25; ++r) pc::CellAt(c - 1, r - 1).ch = '.';
  Window(11, 6, 15, 7);  // 5 columns, 2 rows
  SetTextAttr(0x1F);
  Write("abcdefgh");
  EXPECT_EQ(headless::TextAt(10, 6, 7), ".abcde.");
  EXPECT_EQ(headless::TextAt(10, 7, 7), ".fgh...");
  EXPECT_EQ(WhereX(), 4);
  EXPECT_EQ(WhereY(), 2);
  Write("ijk");  // fills row 2 and wraps at once: the window scrolls
  EXPECT_EQ(headless::TextAt(10, 6, 7), ".fghij.");
  EXPECT_EQ(headless::TextAt(10, 7, 7), ".k    .");
  EXPECT_EQ(headless::TextAt(10, 5, 7), ".......");  // outside untouched
  EXPECT_EQ(headless::TextAt(10, 8, 7), ".......");
  EXPECT_EQ(headless::AttrAt(12, 7), 0x1F);  // the new line in the text attribute
  // The cursor is in column 2, after k: the first backspace reaches column 1, the second stays
  // there, and Z replaces k.
  Write("\b\bZ");
  EXPECT_EQ(headless::TextAt(11, 7, 2), "Z ");
  int beeps = headless::BeepCount();
  Write("\a");
  EXPECT_EQ(headless::BeepCount(), beeps + 1);
}

TEST_F(ConsoleTest, GotoClearAndWindowBounds) {
  Window(5, 5, 20, 10);
  Rect r = CurrentWindow();
  EXPECT_EQ(r.x1, 5);
  EXPECT_EQ(r.y2, 10);
  Window(0, 1, 10, 10);  // out of the screen: ignored
  Window(1, 1, 81, 10);
  Window(10, 10, 5, 5);
  EXPECT_EQ(CurrentWindow().x1, 5);
  GotoXY(3, 2);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
  GotoXY(17, 1);  // outside the window: ignored
  EXPECT_EQ(WhereX(), 3);
  SetTextAttr(0x4E);
  for (int c = 0; c < 80; ++c) pc::CellAt(c, 5).ch = '#';
  ClrEol();
  // Window column 3 is screen column 7, so columns 7 to 20 are blanked, 14 cells.
  EXPECT_EQ(headless::TextAt(1, 6, 26), std::string(6, '#') + std::string(14, ' ') + "######");
  EXPECT_EQ(headless::AttrAt(7, 6), 0x4E);
  EXPECT_EQ(WhereX(), 3);
  ClrScr();
  EXPECT_EQ(headless::CharAt(20, 6), ' ');
  EXPECT_EQ(headless::CharAt(21, 6), '#');
  EXPECT_EQ(headless::AttrAt(5, 10), 0x4E);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  ResetConsole();
  EXPECT_EQ(TextAttr(), 0x07);
  r = CurrentWindow();
  EXPECT_EQ(r.x1, 1);
  EXPECT_EQ(r.y1, 1);
  EXPECT_EQ(r.x2, 80);
  EXPECT_EQ(r.y2, 25);
}

TEST_F(ConsoleTest, WriteLnScrollsTheWholeScreen) {
  headless::Install({30, true, true});
  ResetConsole();
  for (int i = 1; i <= 31; ++i) WriteLn("line " + std::to_string(i));
  EXPECT_EQ(headless::TextAt(1, 1, 6), "line 3");
  EXPECT_EQ(headless::TextAt(1, 29, 7), "line 31");
  EXPECT_EQ(headless::TextAt(1, 30, 7), "       ");
  EXPECT_EQ(WhereY(), 30);
}

}  // namespace
}  // namespace qv::con
