/*
 * Drives the pc calls against a backend without a real screen, keyboard or clock, using the
 * headless calls to feed input and inspect results. Input is one script of keys, mouse reports and
 * actions kept in order, and a mouse report at the front hides the keys behind it from KeyWaiting.
 * Ticks stand still during checks and advance in waits such as Idle, Delay and a blocked ReadKey;
 * a loop that would hang ends with InputExhausted instead. Install starts over with a fresh
 * backend.
 */
#include "platform/headless.h"

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/pc.h"
#include "tests/support/kit_test.h"

namespace qv {
namespace {

class HeadlessTest : public test::PlatformTest {};

TEST_F(HeadlessTest, VideoMemoryAndClippedCells) {
  EXPECT_EQ(pc::ScreenRows(), 25);
  pc::CellAt(0, 0) = {'A', 0x1E};
  pc::CellAt(79, 24) = {'Z', 0x70};
  EXPECT_EQ(pc::VideoMemory()[0], (pc::Cell{'A', 0x1E}));
  // Cells are stored row by row, 80 to a row, so column 79 of row 24 is index 24 * 80 + 79 = 1999,
  // the last one of a 25-row screen.
  EXPECT_EQ(pc::VideoMemory()[24 * 80 + 79], (pc::Cell{'Z', 0x70}));
  // Writes outside the screen go to a scratch cell and change nothing visible.
  for (auto [c, r] : {std::pair{80, 0}, {-1, 0}, {0, 25}, {0, -1}}) pc::CellAt(c, r) = {'X', 0x4F};
  // The headless readers count rows and columns from 1, CellAt from 0: row 25 here is row 24
  // above.
  EXPECT_EQ(headless::RowText(1), "A" + std::string(79, ' '));
  EXPECT_EQ(headless::RowText(25), std::string(79, ' ') + "Z");
  EXPECT_EQ(headless::AttrAt(80, 25), 0x70);
  EXPECT_EQ(headless::CharAt(2, 1), ' ');
  EXPECT_EQ(headless::AttrAt(2, 1), 0x07);
}

TEST_F(HeadlessTest, OptionsChooseRowsModeAndMouse) {
  headless::Install({43, false, false});
  EXPECT_EQ(pc::ScreenRows(), 43);
  EXPECT_EQ(pc::VideoMode(), 7);
  EXPECT_EQ(pc::AdapterCode(), 0x0501);
  EXPECT_FALSE(pc::MousePresent());
  EXPECT_EQ(pc::MouseButtons(), 0);
  uint8_t s, e;
  pc::GetCursorShape(s, e);
  EXPECT_EQ(s, 12);
  EXPECT_EQ(e, 13);
  headless::Install();
  EXPECT_EQ(pc::VideoMode(), 3);
  EXPECT_EQ(pc::AdapterCode(), 0x0500);
  EXPECT_EQ(pc::MouseButtons(), 3);
}

TEST_F(HeadlessTest, ScriptDeliversKeysMouseAndActionsInOrder) {
  int ran = 0;
  headless::PushKey('a', 0x1E);
  headless::PushAction([&] { ++ran; });
  headless::PushMouse(3, 2, 1);
  headless::PushExtended(0x3B);
  EXPECT_TRUE(pc::KeyWaiting());
  EXPECT_EQ(pc::PeekKey().ch, 'a');
  pc::Key k = pc::ReadKey();
  EXPECT_EQ(k.ch, 'a');
  EXPECT_EQ(k.scan, 0x1E);
  EXPECT_EQ(ran, 0);
  uint32_t t0 = pc::Ticks();
  // Looking for the next key runs the action that stood behind 'a'; reading 'a' alone did not. The
  // extended key stays hidden until the mouse report is polled.
  EXPECT_FALSE(pc::KeyWaiting());  // the mouse report comes first
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(pc::Ticks(), t0);  // no time passes while the script has events
  pc::MouseReport r{};
  ASSERT_TRUE(pc::PollMouse(r));
  EXPECT_EQ(r.buttons, 1);
  // Script positions are cells counted from 1, while reports start at 0 and use 8 units per cell:
  // (3 - 1) * 8 = 16 and (2 - 1) * 8 = 8.
  EXPECT_EQ(r.x, 16);
  EXPECT_EQ(r.y, 8);
  int x, y;
  pc::GetMousePos(x, y);
  EXPECT_EQ(x, 16);
  k = pc::ReadKey();
  EXPECT_EQ(k.ch, 0);
  EXPECT_EQ(k.scan, 0x3B);
  EXPECT_EQ(headless::PendingInput(), 0u);
}

TEST_F(HeadlessTest, ReadKeySkipsMouseAndEmptyScriptThrows) {
  headless::PushClick(1, 1);
  headless::PushText("q");
  EXPECT_EQ(pc::ReadKey().ch, 'q');
  uint32_t t0 = pc::Ticks();
  EXPECT_THROW(pc::ReadKey(), headless::InputExhausted);
  EXPECT_GE(pc::Ticks() - t0, static_cast<uint32_t>(headless::kIdleLimit));
}

TEST_F(HeadlessTest, LoopThatNeverTakesTheMouseEnds) {
  headless::PushMouse(1, 1, 1);
  EXPECT_THROW(
      for (;;) {
        // The untaken mouse report keeps KeyWaiting false, so ReadKey is never reached and the
        // loop would idle forever without the limit.
        if (pc::KeyWaiting()) pc::ReadKey();
        pc::Idle();
      },
      headless::InputExhausted);
}

TEST_F(HeadlessTest, WaitsAdvanceTheClockChecksDoNot) {
  uint32_t t0 = pc::Ticks();
  for (int i = 0; i < 5; ++i) pc::Idle();
  EXPECT_EQ(pc::Ticks(), t0 + 5);
  pc::MouseReport r;
  for (int i = 0; i < 100000; ++i) {  // a long operation checking for Esc
    ASSERT_FALSE(pc::KeyWaiting());
    ASSERT_FALSE(pc::PollMouse(r));
  }
  EXPECT_EQ(pc::Ticks(), t0 + 5);
}

TEST_F(HeadlessTest, LoopThatNeverWaitsEnds) {
  Backend& b = CurrentBackend();
  EXPECT_THROW(for (;;) b.KeyWaiting(), headless::InputExhausted);
}

TEST_F(HeadlessTest, WaitHookRunsUntilItIsDone) {
  int calls = 0;
  headless::WhenWaiting([&] {
    ++calls;
    if (headless::TextAt(1, 1, 4) != "WAIT") return false;
    headless::PushKey('y', 0x15);
    return true;
  });
  pc::Idle();
  pc::Idle();
  EXPECT_EQ(calls, 2);
  pc::CellAt(0, 0).ch = 'W';
  pc::CellAt(1, 0).ch = 'A';
  pc::CellAt(2, 0).ch = 'I';
  pc::CellAt(3, 0).ch = 'T';
  // The script is empty, so ReadKey has to wait; the hook now finds WAIT, pushes the key and
  // returns true, which removes it.
  EXPECT_EQ(pc::ReadKey().ch, 'y');  // the waiting ReadKey ran the hook
  EXPECT_EQ(calls, 3);
  pc::Idle();
  EXPECT_EQ(calls, 3);  // done: not run again
}

TEST_F(HeadlessTest, IdleHookRunsOnlyInWaits) {
  int calls = 0;
  headless::SetIdleHook([&] { ++calls; });
  headless::PushKey('a');
  EXPECT_TRUE(pc::KeyWaiting());
  pc::ReadKey();
  EXPECT_FALSE(pc::KeyWaiting());
  EXPECT_EQ(calls, 0);  // checks and reads that found input are no waits
  pc::Idle();
  pc::Idle();
  EXPECT_EQ(calls, 2);
  headless::SetIdleHook([&] { headless::PushKey('b'); });
  EXPECT_EQ(pc::ReadKey().ch, 'b');  // a waiting ReadKey runs it too
  headless::SetIdleHook(nullptr);
  pc::Idle();
  headless::SetIdleHook([&] { ++calls; });
  headless::Install();
  pc::Idle();
  EXPECT_EQ(calls, 2);  // a fresh backend has no hook
}

TEST_F(HeadlessTest, WithoutMouseNoReportIsQueued) {
  headless::Install({25, true, false});
  headless::PushClick(3, 3);
  headless::PushMouse(1, 1, 1);
  headless::PushKey('k', 0x25);
  // Only the key is counted: without a mouse, both the click and the report are dropped when
  // pushed.
  EXPECT_EQ(headless::PendingInput(), 1u);
  EXPECT_TRUE(pc::KeyWaiting());
}

TEST_F(HeadlessTest, ClockTicksDateAndMidnight) {
  pc::DateTime now = pc::Now();
  EXPECT_EQ(now.year, 2026);
  EXPECT_EQ(now.month, 12);
  EXPECT_EQ(now.day, 20);
  EXPECT_EQ(now.hour, 10);
  EXPECT_EQ(now.minute, 0);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(pc::Ticks(), 655433u);  // 36000 s * 18.20648193, truncated
  headless::SetTicks(65536);        // 3599.59 s
  EXPECT_EQ(pc::Now().hour, 0);
  EXPECT_EQ(pc::Now().minute, 59);
  EXPECT_EQ(pc::Now().hundredths, 59);
  headless::SetNow({2026, 12, 31, 23, 59, 59, 0});
  // 40 ticks are about 2.2 s, which ends about 1.2 s into the new year. The tick count restarts at
  // midnight, so it is near 21 afterwards.
  headless::AdvanceTicks(40);
  now = pc::Now();
  EXPECT_EQ(now.year, 2027);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 0);
  EXPECT_LT(pc::Ticks(), 40u);
  uint32_t t = pc::Ticks();
  pc::Delay(1000);
  EXPECT_EQ(pc::Ticks() - t, 18u);
  pc::Delay(1000);
  EXPECT_EQ(pc::Ticks() - t, 36u);  // fractions are carried
}

TEST_F(HeadlessTest, PrinterCapturesOnlyWhileSelected) {
  EXPECT_EQ(pc::PrinterStatus(0), 0x10);
  EXPECT_EQ(pc::PrinterWrite(0, 'A'), 0x10);
  // While the status is 0x28, a write returns that status and its byte is lost, so the output
  // holds only 'A'. Port 1 keeps its own status.
  headless::SetPrinterStatus(0, 0x28);
  EXPECT_EQ(pc::PrinterWrite(0, 'B'), 0x28);
  EXPECT_EQ(pc::PrinterStatus(0), 0x28);
  EXPECT_EQ(pc::PrinterWrite(1, 'C'), 0x10);
  EXPECT_EQ(headless::PrinterOutput(0), "A");
  EXPECT_EQ(headless::PrinterOutput(1), "C");
  headless::ClearPrinterOutput(0);
  EXPECT_EQ(headless::PrinterOutput(0), "");
  EXPECT_EQ(pc::PrinterStatus(4), 0x08);
  EXPECT_EQ(pc::PrinterWrite(-1, 'x'), 0x08);
}

TEST_F(HeadlessTest, RefreshPresentsOnlyChanges) {
  pc::Refresh();
  int n = headless::PresentCount();
  pc::Refresh();
  EXPECT_EQ(headless::PresentCount(), n);
  pc::CellAt(5, 5).ch = 'x';
  pc::Refresh();
  EXPECT_EQ(headless::PresentCount(), n + 1);
  pc::SetCursorPos(10, 3);
  pc::Refresh();
  EXPECT_EQ(headless::PresentCount(), n + 2);
  pc::Sound(550, 100);
  // A frequency of 0 is silence and adds nothing to the beep count.
  pc::Sound(0, 100);
  EXPECT_EQ(headless::BeepCount(), 1);
}

}  // namespace
}  // namespace qv
