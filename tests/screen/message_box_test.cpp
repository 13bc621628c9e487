#include "screen/message_box.h"

#include "platform/backend.h"
#include "platform/console.h"
#include "screen/screen_output.h"
#include "screen/window_stack.h"
#include "tests/support/screen_test.h"

namespace qv {
namespace {

using test::kLeft;
using test::kRight;
using test::ScreenTest;

class MessageBoxTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The catalogue's colour settings.
    SetMessageBox(255, 129, "");
    SetMessageColors(7, 5, 15, 5);
    FillScreen(0x1E);
  }
  static constexpr uint8_t kFrame = 0x57, kText = 0x5F;
};

TEST_F(MessageBoxTest, AreYouSureCellByCell) {
  uint8_t result = 0;
  std::vector<pc::Cell> shown;
  const auto before = Snapshot();
  headless::PushAction([&] { shown = Snapshot(); });
  headless::PushKey('y');
  result = MessageBox("Are You Sure?", "BUTTONS=Yes No");
  EXPECT_EQ(result, 'Y');
  EXPECT_TRUE(Snapshot() == before);  // gone, shadow and all

  // Expected picture of columns 32-50, rows 9-15: c = char, a = attribute.
  auto cell = [&](int col, int row) { return shown[(row - 1) * 80 + col - 1]; };
  auto expect = [&](int col, int row, uint8_t ch, uint8_t attr) {
    EXPECT_EQ(cell(col, row).ch, ch) << "col " << col << " row " << row;
    EXPECT_EQ(cell(col, row).attr, attr) << "col " << col << " row " << row;
  };
  // Frame 17 columns wide (32-48), rows 9-14.
  expect(32, 9, 0xDA, kFrame);
  expect(48, 9, 0xBF, kFrame);
  expect(32, 14, 0xC0, kFrame);
  expect(48, 14, 0xD9, kFrame);
  for (int c = 33; c <= 47; ++c) expect(c, 9, 0xC4, kFrame), expect(c, 14, 0xC4, kFrame);
  for (int r = 10; r <= 13; ++r) expect(32, r, 0xB3, kFrame), expect(48, r, 0xB3, kFrame);
  // The line, centred: 13 characters from column 34.
  const std::string line = "Are You Sure?";
  for (int c = 33; c <= 47; ++c) {
    bool in = c >= 34 && c < 34 + 13;
    expect(c, 10, in ? static_cast<uint8_t>(line[c - 34]) : ' ', kText);
    expect(c, 11, ' ', kText);
  }
  // Buttons two rows below: " Yes " focused (15 on 0) with its raised shadow, " No " in
  // the other colour; each button text is a blank, the word and three blanks.
  const std::string yes = " Yes ", no = " No ";
  for (int c = 33; c <= 47; ++c) {
    if (c >= 34 && c <= 38)
      expect(c, 12, yes[c - 34], 0x0F);
    else if (c == 39)
      expect(c, 12, 0xDC, 0x50);
    else if (c >= 41 && c <= 44)
      expect(c, 12, no[c - 41], 0x70);
    else
      expect(c, 12, ' ', kText);
    expect(c, 13, c >= 35 && c <= 39 ? 0xDF : ' ', c >= 35 && c <= 39 ? 0x50 : kText);
  }
  // Shadow: two columns on the right, rows 10-15, and row 15 from column 34.
  for (int r = 9; r <= 15; ++r)
    for (int c = 49; c <= 51; ++c)
      EXPECT_EQ(cell(c, r).attr, (c <= 50 && r >= 10) ? 0x08 : 0x1E) << c << "," << r;
  for (int c = 32; c <= 51; ++c)
    EXPECT_EQ(cell(c, 15).attr, (c >= 34 && c <= 50) ? 0x08 : 0x1E) << c;
  EXPECT_EQ(cell(40, 15).ch, before[14 * 80 + 39].ch);
}

TEST_F(MessageBoxTest, ButtonAnswers) {
  struct Case {
    const char* name;
    std::function<void()> script;
    uint8_t result;
  };
  const Case cases[] = {
      {"Y", [] { headless::PushKey('Y'); }, 'Y'},
      {"Enter", [] { headless::PushKey(13); }, 'Y'},
      {"n", [] { headless::PushKey('n'); }, 'N'},
      {"Right Enter", [] { headless::PushExtended(kRight), headless::PushKey(13); }, 'N'},
      {"Tab Space Enter",
       [] { headless::PushKey(9), headless::PushKey(' '), headless::PushKey(13); }, 'Y'},
      {"Left wraps", [] { headless::PushExtended(kLeft), headless::PushKey(13); }, 'N'},
      {"click Yes", [] { headless::PushClick(35, 12); }, 'Y'},
      {"click No", [] { headless::PushClick(42, 12); }, 'N'},
      {"right click", [] { headless::PushClick(40, 10, 1); }, 27},
      {"Esc", [] { headless::PushKey('x'), headless::PushKey(27); }, 27},
  };
  for (const Case& c : cases) {
    c.script();
    EXPECT_EQ(MessageBox("Are You Sure?", "BUTTONS=Yes No"), c.result) << c.name;
  }
}

TEST_F(MessageBoxTest, LinesAlignAndCentre) {
  // Three lines, w = 9, L = 36, rows 11-13.
  std::vector<pc::Cell> shown;
  auto run = [&](const std::string& message) {
    headless::PushAction([&] { shown = Snapshot(); });
    headless::PushKey(' ');
    MessageBox(message, "");
  };
  auto text = [&](int col, int row, int len) {
    std::string s;
    for (int i = 0; i < len; ++i) s += static_cast<char>(shown[(row - 1) * 80 + col - 1 + i].ch);
    return s;
  };
  run("One;Two lines;Three");
  EXPECT_EQ(text(36, 11, 9), "One      ");
  EXPECT_EQ(text(36, 12, 9), "Two lines");
  EXPECT_EQ(text(36, 13, 9), "Three    ");
  run("One;Two lines;centertextThree");
  EXPECT_EQ(text(36, 11, 9), "   One   ");
  EXPECT_EQ(text(36, 13, 9), "  Three  ");
  // A blank line of "Send report to:;" sits above the buttons.
  run("Send report to:;");
  headless::PushAction([&] { shown = Snapshot(); });
  headless::PushKey(27);
  MessageBox("Send report to:;", "BUTTONS=Screen Printer File Cancel");
  // Button row " Screen   Printer   File   Cancel   " is 39 wide: L = 21, rows 9-15,
  // the line on row 10, the blank line on row 11, the buttons on row 13.
  EXPECT_EQ(text(21, 13, 20), " Screen \xDC  Printer  ");
  EXPECT_EQ(text(21, 12, 20), std::string(20, ' '));
  EXPECT_EQ(text(21, 11, 20), std::string(20, ' '));
  EXPECT_EQ(text(21, 10, 15), "Send report to:");
}

TEST_F(MessageBoxTest, KeyListsAndAnyKey) {
  headless::PushKey('x');
  headless::PushKey('n');
  EXPECT_EQ(MessageBox("Continue?", "YN"), 'N');
  headless::PushKey('q');
  EXPECT_EQ(MessageBox("Anything", ""), 'Q');
  headless::PushExtended(0x3B);
  EXPECT_EQ(MessageBox("Anything", ""), 0x3B + 128);
  headless::PushClick(41, 12);  // a click in the box counts as a blank
  EXPECT_EQ(MessageBox("Anything", ""), ' ');
  headless::PushClick(41, 12);
  headless::PushKey('y');
  EXPECT_EQ(MessageBox("Continue?", "YN"), 'Y');  // the blank is not in the list
}

TEST_F(MessageBoxTest, TimeoutClosesTheBox) {
  uint32_t t0 = pc::Ticks();
  EXPECT_EQ(MessageBox("Wait timeout=5", "YN"), 0);
  EXPECT_GE(pc::Ticks() - t0, 91u);
  EXPECT_LT(pc::Ticks() - t0, 120u);
  t0 = pc::Ticks();
  EXPECT_EQ(MessageBox("TIMEOUT=5Wait", "buttons=Ok"), 27);
  EXPECT_GE(pc::Ticks() - t0, 91u);
}

TEST_F(MessageBoxTest, NoWaitBoxStaysUntilClosed) {
  const auto before = Snapshot();
  ShowCursor();
  uint8_t s0 = 0, e0 = 0;
  pc::GetCursorShape(s0, e0);
  const int presents = headless::PresentCount();
  EXPECT_EQ(MessageBox("Removing deleted records.", MessageMode(kMessageNoWait)), 0);
  // The caller works on without waiting for a key: the box is on the terminal already.
  EXPECT_GT(headless::PresentCount(), presents);
  EXPECT_EQ(MessagesOpen(), 1);
  EXPECT_FALSE(Snapshot() == before);
  EXPECT_EQ(Text(28, 12, 25), "Removing deleted records.");
  CloseMessage();
  EXPECT_EQ(MessagesOpen(), 0);
  EXPECT_TRUE(Snapshot() == before);
  uint8_t s = 0, e = 0;
  pc::GetCursorShape(s, e);
  EXPECT_EQ(s, s0);
  EXPECT_EQ(e, e0);
  EXPECT_EQ(WindowDepth(), 0);

  // Mode 1 keeps the cursor hidden until CloseMessage.
  MessageBox("Packing Comments File...", MessageMode(kMessageNoWaitHidden));
  EXPECT_FALSE(CursorVisible());
  CloseMessage();
  EXPECT_TRUE(CursorVisible());
  CloseMessage();  // nothing open: nothing happens
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(MessageBoxTest, ASecondBoxFirstRemovesTheOpenOne) {
  const auto before = Snapshot();
  MessageBox("First", MessageMode(kMessageNoWait));
  headless::PushKey(' ');
  MessageBox("Second", "");
  EXPECT_EQ(MessagesOpen(), 0);
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(MessageBoxTest, PressAnyKeyNotice) {
  struct Case {
    char mode;
    uint8_t notice_attr;
  };
  for (Case c : {Case{kMessageAnyKey, kText}, Case{kMessageScroll, kText},
                 Case{kMessageFrameNotice, kFrame}}) {
    std::vector<pc::Cell> shown;
    headless::PushAction([&] { shown = Snapshot(); });
    headless::PushKey('z');
    EXPECT_EQ(MessageBox("Database is empty... ", MessageMode(c.mode)), 'Z');
    // w = 21, L = 30; the box spans rows 11-13; the notice sits at column 31.
    std::string notice;
    for (int i = 0; i < 18; ++i) notice += static_cast<char>(shown[12 * 80 + 30 + i].ch);
    EXPECT_EQ(notice, " Press any key... ");
    EXPECT_EQ(shown[12 * 80 + 31].attr, c.notice_attr);
  }
}

TEST_F(MessageBoxTest, ColourCodesTakeNoRoom) {
  SetMessageColors(0, 7, 0, 7);
  SetSelectedColor(15, 2);
  std::vector<pc::Cell> shown;
  headless::PushAction([&] { shown = Snapshot(); });
  headless::PushKey(' ');
  MessageBox(std::string("a\x01"
                         "b\x00"
                         "c\x05"
                         "d\x03"
                         "e",
                         9),
             "");
  // Visible "abcde": w = 5, L = 38; a centred line with colour codes starts half the
  // number of its codes further right.
  auto at = [&](int col) { return shown[11 * 80 + col - 1]; };
  EXPECT_EQ(at(40).ch, 'a');
  EXPECT_EQ(at(40).attr, 0x70);
  EXPECT_EQ(at(41).ch, 'b');
  EXPECT_EQ(at(41).attr, 0x78);
  EXPECT_EQ(at(42).attr, 0x70);  // code 0 popped
  EXPECT_EQ(at(43).attr, 0x07);  // swapped
  EXPECT_EQ(at(44).ch, 'e');
  EXPECT_EQ(at(44).attr, 0x2F);  // selected colour
  EXPECT_EQ(ColorStackDepth(), 0);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(MessageBoxTest, SettingsComeBackWhole) {
  MessageBoxSettings saved = GetMessageBoxSettings();
  EXPECT_EQ(saved.flags, 129);
  EXPECT_EQ(saved.frame_color, kFrame);
  SetMessageBox(3, 2, "Other");
  SetMessageColors(0, 7, 0, 7);
  SetMessageBoxSettings(saved);
  const auto before = Snapshot();
  std::vector<pc::Cell> shown;
  headless::PushAction([&] { shown = Snapshot(); });
  headless::PushKey(' ');
  MessageBox("Hello", "");
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_EQ(shown[10 * 80 + 35].attr, kFrame);  // the centred box: frame at column 36, row 11
  EXPECT_EQ(shown[10 * 80 + 35].ch, 0xDA);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Passes everything to the headless backend and notes the notice row at every idle
// poll, so a test can watch what a waiting box shows over time.
class WatchingBackend final : public Backend {
 public:
  explicit WatchingBackend(Backend& inner) : in_(inner) {}
  std::vector<std::string> seen;
  std::vector<uint32_t> when;  // the tick count each change was first seen at
  int Rows() override { return in_.Rows(); }
  int VideoMode() override { return in_.VideoMode(); }
  void Present(const pc::Cell* c, int r, int x, int y, bool v, bool i) override {
    in_.Present(c, r, x, y, v, i);
  }
  bool KeyWaiting() override { return in_.KeyWaiting(); }
  bool KeysPending() override { return in_.KeysPending(); }
  pc::Key PeekKey() override { return in_.PeekKey(); }
  pc::Key ReadKey() override { return in_.ReadKey(); }
  uint8_t ShiftFlags() override { return in_.ShiftFlags(); }
  void SetShiftFlags(uint8_t f) override { in_.SetShiftFlags(f); }
  uint32_t Ticks() override { return in_.Ticks(); }
  pc::DateTime Now() override { return in_.Now(); }
  void Delay(int ms) override { in_.Delay(ms); }
  void Sound(int hz, int ms) override { in_.Sound(hz, ms); }
  uint8_t PrinterStatus(int p) override { return in_.PrinterStatus(p); }
  uint8_t PrinterWrite(int p, uint8_t ch) override { return in_.PrinterWrite(p, ch); }
  bool MousePresent() override { return in_.MousePresent(); }
  bool PollMouse(pc::MouseReport& r) override { return in_.PollMouse(r); }
  void Idle() override {
    std::string row = headless::TextAt(31, 13, 18);
    if (seen.empty() || seen.back() != row) {
      seen.push_back(row);
      when.push_back(in_.Ticks());
    }
    in_.Idle();
  }

 private:
  Backend& in_;
};

TEST_F(MessageBoxTest, ScrollingNoticeTurnsEveryThreeTicks) {
  WatchingBackend watch(CurrentBackend());
  SetBackend(&watch);
  // Mode 3 with a one-second timeout: about six turns of the notice before it ends.
  EXPECT_EQ(MessageBox("Database is empty... timeout=1", MessageMode(kMessageScroll)), 0);
  SetBackend(nullptr);
  ASSERT_GE(watch.seen.size(), 5u);
  std::string notice = " Press any key... ";
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(watch.seen[i], notice) << i;
    if (i > 0) {
      EXPECT_EQ(watch.when[i] - watch.when[i - 1], 3u) << i;
    }
    notice = notice.substr(1) + notice[0];
  }
}

}  // namespace
}  // namespace qv
