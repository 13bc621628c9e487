#include "screen/input_events.h"

#include "platform/console.h"
#include "table/errors.h"
#include "tests/support/screen_test.h"

namespace qv {
namespace {

using test::ScreenTest;

class InputEventsTest : public ScreenTest {
 protected:
  static InputEvent Next() {
    InputEvent ev;
    ReadEvent(ev);
    return ev;
  }
  // Regions of a small dialog: items 1 and 2 on row 5, the whole box on rows 4-6.
  static void Dialog() {
    PushMouse();
    AddMouseRegion(kMaskItem, 1, 10, 5, 14, 5);
    AddMouseRegion(kMaskItem, 2, 16, 5, 20, 5);
    AddMouseRegion(kMaskRightRelease, kRegionBox, 8, 4, 22, 6);
    ActivateMouse();
  }
};

TEST_F(InputEventsTest, ClicksArriveWithTheRegionAndItsButtonBits) {
  Dialog();
  headless::PushClick(12, 5);
  headless::PushClick(18, 5, 1);  // right button: only the release on the box answers
  headless::PushClick(40, 20);    // outside every region: dropped
  headless::PushKey('k', 0x25);
  InputEvent ev = Next();
  EXPECT_EQ(ev.kind, EventKind::kMouse);
  EXPECT_EQ(ev.id, 1);
  EXPECT_EQ(ev.buttons, kLeftPressed);
  EXPECT_EQ(ev.col, 12);
  EXPECT_EQ(ev.row, 5);
  ev = Next();
  EXPECT_EQ(ev.id, 1);
  EXPECT_EQ(ev.buttons, kLeftReleased);
  EXPECT_FALSE(ev.double_click);
  ev = Next();
  EXPECT_EQ(ev.id, kRegionBox);
  EXPECT_EQ(ev.buttons, kRightReleased);
  ev = Next();
  EXPECT_EQ(ev.kind, EventKind::kKey);
  EXPECT_EQ(ev.ch, 'k');
  EXPECT_EQ(ev.scan, 0x25);
}

TEST_F(InputEventsTest, ReleaseInARegionWithoutReleaseBitsIsNoEvent) {
  PushMouse();
  AddMouseRegion(kMaskScroll, 7, 1, 1, 80, 25);
  ActivateMouse();
  headless::PushClick(5, 5);
  headless::PushKey('x');
  EXPECT_EQ(Next().buttons, kLeftPressed);
  InputEvent ev = Next();
  EXPECT_EQ(ev.kind, EventKind::kKey);
  EXPECT_EQ(ev.ch, 'x');
}

TEST_F(InputEventsTest, DoubleClickWithinTheIntervalInTheSameRegion) {
  struct Case {
    uint32_t gap;
    bool double_click;
  };
  for (Case c : {Case{0, true}, Case{5, true}, Case{6, false}, Case{30, false}}) {
    Dialog();
    headless::PushClick(12, 5);
    headless::PushAction([gap = c.gap] { headless::AdvanceTicks(gap); });
    headless::PushClick(13, 5);
    EXPECT_FALSE(Next().double_click);
    EXPECT_FALSE(Next().double_click);
    EXPECT_FALSE(Next().double_click);  // a press is never a double click
    EXPECT_EQ(Next().double_click, c.double_click) << "gap " << c.gap;
    PopMouse();
  }
  // A release in another region is no double click.
  Dialog();
  headless::PushClick(12, 5);
  headless::PushClick(18, 5);
  Next(), Next(), Next();
  InputEvent ev = Next();
  EXPECT_EQ(ev.id, 2);
  EXPECT_FALSE(ev.double_click);
}

TEST_F(InputEventsTest, LeftHandedSwapsTheButtons) {
  SetLeftHanded(true);
  Dialog();
  headless::PushClick(12, 5, 0);  // the physical left button acts as the right one
  InputEvent ev = Next();
  EXPECT_EQ(ev.id, kRegionBox);
  EXPECT_EQ(ev.buttons, kRightReleased);
}

TEST_F(InputEventsTest, PopMouseGivesBackTheRegionsBelow) {
  Dialog();
  PushMouse();  // a message box over the dialog
  AddMouseRegion(kMaskAnyRelease, 99, 30, 10, 50, 12);
  ActivateMouse();
  headless::PushClick(12, 5);  // the dialog's item does not answer now
  headless::PushClick(40, 11);
  InputEvent ev = Next();
  EXPECT_EQ(ev.id, 99);
  PopMouse();
  headless::PushClick(12, 5);
  headless::PushClick(40, 11);  // gone with the box
  EXPECT_EQ(Next().id, 1);
  EXPECT_EQ(Next().id, 1);
  headless::PushKey(13);
  EXPECT_EQ(Next().kind, EventKind::kKey);
  EXPECT_EQ(MouseStackDepth(), 1);

  PopMouse();
  NonFatalErrors nonfatal;
  PopMouse();
  EXPECT_EQ(ErrorCode(), 218);
  EXPECT_EQ(ErrorText(), "Empty mouse stack [PopMouse]");
}

// A press and its release are one action: the release counts only in the region
// list that was listening when the button went down.
TEST_F(InputEventsTest, AReleaseCountsOnlyWhereItsPressWasSeen) {
  Dialog();  // the screen behind: a right release on its box is its Esc
  const int box_col = 12, box_row = 4;

  // The press closes a dialog opened over it: the release reaches the screen behind
  // and is dropped there.
  PushMouse();
  AddMouseRegion(kMaskAnyRelease | kRightPressed, 50, 1, 1, 80, 25);
  ActivateMouse();
  headless::PushClick(box_col, box_row, 1);
  headless::PushKey('k');
  EXPECT_EQ(Next().buttons, kRightPressed);
  PopMouse();
  InputEvent ev = Next();
  EXPECT_EQ(ev.kind, EventKind::kKey) << "the release reached the screen behind";

  // A dialog opened while the button is down does not get the release ...
  headless::PushMouse(12, 5, 1);  // left down on item 1: the bar moves there
  EXPECT_EQ(Next().buttons, kLeftPressed);
  PushMouse();
  AddMouseRegion(kMaskAnyRelease, 51, 1, 1, 80, 25);
  ActivateMouse();
  headless::PushMouse(12, 5, 0);
  headless::PushKey('m');
  EXPECT_EQ(Next().kind, EventKind::kKey);
  PopMouse();
  // ... while a press seen by the screen behind is released there after a dialog
  // came and went.
  headless::PushMouse(18, 5, 1);
  EXPECT_EQ(Next().buttons, kLeftPressed);
  PushMouse();
  AddMouseRegion(kMaskAnyRelease, 52, 1, 1, 80, 25);
  ActivateMouse();
  headless::PushKey('o');
  EXPECT_EQ(Next().ch, 'o');
  PopMouse();
  headless::PushMouse(18, 5, 0);
  ev = Next();
  EXPECT_EQ(ev.id, 2);
  EXPECT_EQ(ev.buttons, kLeftReleased);

  // Pressed while no list listened (the mouse not active), released in a menu.
  PushMouse();
  headless::PushMouse(12, 5, 2);
  headless::PushKey('p');
  EXPECT_EQ(NextKey(), 'p');  // the key reader drops the unclaimed report
  PopMouse();
  headless::PushMouse(12, 5, 0);
  headless::PushKey('q');
  EXPECT_EQ(Next().kind, EventKind::kKey);
}

TEST_F(InputEventsTest, RegionsAreRelativeToTheTextWindow) {
  con::Window(11, 6, 80, 25);
  PushMouse();
  AddMouseRegion(kMaskItem, 3, 1, 1, 5, 1);
  ActivateMouse();
  headless::PushClick(12, 6);
  InputEvent ev = Next();
  EXPECT_EQ(ev.id, 3);
  EXPECT_EQ(ev.col, 12);
  EXPECT_EQ(ev.row, 6);
  EXPECT_EQ(ev.win_col, 2);
  EXPECT_EQ(ev.win_row, 1);
}

TEST_F(InputEventsTest, WithoutAMouseOnlyKeysAreEvents) {
  Reinstall({25, true, false});
  EXPECT_FALSE(MouseInUse());
  Dialog();
  EXPECT_FALSE(MouseActive());
  headless::PushKey('q');
  InputEvent ev = Next();
  EXPECT_EQ(ev.kind, EventKind::kKey);
  EXPECT_EQ(ev.ch, 'q');
  PopMouse();  // balanced pushes and pops still work
  EXPECT_EQ(MouseStackDepth(), 0);
}

TEST_F(InputEventsTest, PointerHidesNestAndShowsWhileActive) {
  EXPECT_FALSE(MousePointerShown());
  Dialog();
  EXPECT_TRUE(MousePointerShown());
  HideMousePointer();
  HideMousePointer();
  ShowMousePointer();
  EXPECT_FALSE(MousePointerShown());  // two hides need two shows
  ShowMousePointer();
  EXPECT_TRUE(MousePointerShown());
  ShowMousePointer();  // an extra show does not bank a hide
  HideMousePointer();
  EXPECT_FALSE(MousePointerShown());
  ShowMousePointer();
  PushMouse();
  EXPECT_FALSE(MousePointerShown());  // the dialog below is deactivated
  PopMouse();
  EXPECT_TRUE(MousePointerShown());
  DeactivateMouse();
  EXPECT_FALSE(MousePointerShown());
}

TEST_F(InputEventsTest, NextKeyDeliversExtendedKeysInTwoParts) {
  headless::PushExtended(0x3B);   // F1
  headless::PushKey(0xE0, 0x48);  // the grey Up key
  headless::PushKey('a', 0x1E);
  EXPECT_TRUE(KeyReady());
  EXPECT_EQ(NextKey(), 0);
  EXPECT_TRUE(KeyReady());  // the second half is waiting
  EXPECT_EQ(NextKey(), 0x3B);
  EXPECT_EQ(NextKey(), 0);
  EXPECT_EQ(NextKey(), 0x48);
  EXPECT_TRUE(KeyReady());
  EXPECT_EQ(NextKey(), 'a');
  EXPECT_EQ(LastKeyChar(), 'a');
  EXPECT_EQ(LastKeyScan(), 0x1E);
  EXPECT_FALSE(KeyReady());
  EXPECT_THROW(NextKey(), headless::InputExhausted);  // waits, and the script is over
}

TEST_F(InputEventsTest, ExtendedKeyEventsCarryTheScanCode) {
  headless::PushKey(0xE0, 0x50);
  headless::PushExtended(0x44);
  InputEvent ev = Next();
  EXPECT_EQ(ev.ch, 0);
  EXPECT_EQ(ev.scan, 0x50);
  ev = Next();
  EXPECT_EQ(ev.ch, 0);
  EXPECT_EQ(ev.scan, 0x44);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(InputEventsTest, MovePointerSettingVisitsTheRegionsAndComesBack) {
  SetMousePointer(70, 20);
  SetMovePointer(true);
  Dialog();  // the oldest region: columns 10-14 of row 5
  int col = 0, row = 0;
  GetMousePointer(col, row);
  EXPECT_EQ(col, 12);
  EXPECT_EQ(row, 5);
  DeactivateMouse();
  GetMousePointer(col, row);
  EXPECT_EQ(col, 70);
  EXPECT_EQ(row, 20);
}

}  // namespace
}  // namespace qv
