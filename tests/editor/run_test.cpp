// Whole editor runs driven by scripted keys and mouse events: the editor status, the
// window geometry, the status line, the scroll bars, the resize mode and the mouse.
#include <gtest/gtest.h>

#include "editor/editor_options.h"
#include "editor/editor_run.h"
#include "editor/editor_view.h"
#include "platform/headless.h"
#include "tests/editor/editor_fixture.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

class EditorRun : public EditorModelTest {
 protected:
  static void Prefixed(char prefix, char letter) {
    headless::PushKey(Ctrl(prefix));
    headless::PushKey(static_cast<uint8_t>(letter));
  }
  static int16_t Run(const Lines& text, const std::string& options = "") {
    S().text.Assign(text);
    editor::RunEditor(options);
    return S().status;
  }
};

TEST_F(EditorRun, StatusByHowTheRunEnds) {
  struct Case {
    const char* name;
    std::function<void()> script;
    std::deque<char> buttons;
    int16_t status;
  };
  const Case cases[] = {
      {"unchanged, done", [] { Prefixed('K', 'D'); }, {}, 0},
      {"typed, done",
       [] {
         headless::PushText("x");
         Prefixed('K', 'd');
       },
       {},
       2},
      {"typed, quit, abandon",
       [] {
         headless::PushText("x");
         headless::PushKey(27);
       },
       {'Y'},
       1},
      {"only line deleted, done",
       [] {
         headless::PushKey(Ctrl('Y'));
         headless::PushKey(Ctrl('W'));
       },
       {},
       3},
      {"quit unchanged asks nothing", [] { headless::PushKey(27); }, {}, 0},
      {"Ctrl-End is done",
       [] {
         headless::PushText("y");
         headless::PushExtended(117);
       },
       {},
       2},
  };
  for (const Case& c : cases) {
    dialogs_.buttons = c.buttons;
    dialogs_.messages.clear();
    c.script();
    EXPECT_EQ(Run({"one line"}), c.status) << c.name;
    EXPECT_EQ(headless::PendingInput(), 0u) << c.name;
  }
}

TEST_F(EditorRun, QuitAnsweredNoGoesOnEditing) {
  headless::PushText("x");
  headless::PushKey(27);
  headless::PushText("y");
  Prefixed('K', 'X');
  dialogs_.buttons = {'N'};
  EXPECT_EQ(Run({""}), 2);
  EXPECT_EQ(Got(), (Lines{"xy"}));
  EXPECT_TRUE(SaidMessage("Abandon changes to memo?"));
}

TEST_F(EditorRun, TextAreaWithAndWithoutRuler) {
  editor::SetMemoWindow(1, 1, 80, 25, 1, "");
  Prefixed('K', 'D');
  Run({"hello"});
  EXPECT_EQ(S().win.text_left, 2);
  EXPECT_EQ(S().win.text_top, 3);
  EXPECT_EQ(S().win.text_right, 79);
  EXPECT_EQ(S().win.text_bottom, 24);
  EXPECT_EQ(S().TextWidth(), 78);
  EXPECT_EQ(S().TextHeight(), 22);

  Prefixed('K', 'D');
  headless::PushAction([] {
    EXPECT_EQ(headless::TextAt(2, 3, 5), "hello");
    // The ruler: 0xF9 with the tens digits every tenth column, and the wrap margin.
    EXPECT_EQ(headless::CharAt(2, 24), 0xF9);
    EXPECT_EQ(headless::CharAt(11, 24), '1');
    EXPECT_EQ(headless::CharAt(21, 24), '2');
    EXPECT_EQ(headless::CharAt(71, 24), ']');
  });
  S().wrap = true;
  S().wrap_width = 70;
  Run({"hello"}, "ruler");
  EXPECT_EQ(S().win.text_bottom, 23);
}

TEST_F(EditorRun, SetMemoWindowKeepsTooNarrowEdges) {
  editor::SetMemoWindow(30, 5, 40, 20, 1, "t");
  EXPECT_EQ(S().memo_window.left, 1);
  EXPECT_EQ(S().memo_window.right, 80);
  EXPECT_EQ(S().memo_window.top, 5);
  EXPECT_EQ(S().memo_window.bottom, 20);
  editor::SetMemoWindow(3, 12, 76, 25, 1, "Comments");
  EXPECT_EQ(S().memo_window.left, 3);
  EXPECT_EQ(S().memo_window.right, 76);
}

TEST_F(EditorRun, StatusLineAndVerticalThumb) {
  editor::SetMemoWindow(1, 1, 80, 25, 1, "");
  Lines text(300, "line");
  // Line 150 by go to line; then the status line and the thumb are checked.
  dialogs_.answers = {"150"};
  Prefixed('O', 'N');
  headless::PushAction([] {
    EXPECT_EQ(headless::CharAt(80, 1 + 2 + 150 / (300 / 21)), 0xFE);
    EXPECT_EQ(headless::CharAt(80, 2), 0x1E);
    EXPECT_EQ(headless::CharAt(80, 24), 0x1F);
    EXPECT_EQ(headless::TextAt(2, 2, 30), "  >> MEMO <<  Line 150   Col 1");
  });
  headless::PushText("ab");
  headless::PushExtended(65);  // F7: block begin
  headless::PushExtended(77);
  headless::PushExtended(66);  // F8: block end
  headless::PushAction([] {
    EXPECT_EQ(editor::StatusText(), "* >> MEMO <<  Line 150   Col 4   Insert    Wrap OFF Block");
    // The marked block is drawn in its own colour.
    EXPECT_EQ(headless::AttrAt(4, 3), S().Attr(editor::kPairBlock));
    EXPECT_EQ(headless::AttrAt(2, 3), S().Attr(editor::kPairText));
  });
  Prefixed('K', 'D');
  Run(text);
  EXPECT_EQ(Got()[149], "abline");
}

TEST_F(EditorRun, ResizeModeGrowsTheTopEdge) {
  editor::SetMemoWindow(3, 3, 76, 25, 1, "");
  headless::SetShiftFlags(0x10 | 0x01);  // Scroll Lock on, Right Shift held
  for (int i = 0; i < 4; ++i) headless::PushExtended(72);
  headless::PushAction([] {
    EXPECT_EQ(headless::TextAt(4, 2, 30), "Grow Mode     Line 1     Col 1");
    headless::SetShiftFlags(0);
  });
  Prefixed('K', 'D');
  Run({"text"});
  EXPECT_EQ(S().memo_window.top, 1);
  EXPECT_EQ(S().memo_window.bottom, 25);
  EXPECT_EQ(S().memo_window.left, 3);
}

TEST_F(EditorRun, ResizeModeShrinksAndMovesAndEscEndsIt) {
  editor::SetMemoWindow(3, 3, 76, 25, 1, "");
  headless::SetShiftFlags(0x10 | 0x02);  // Left Shift: shrink
  headless::PushExtended(75);            // left: the right edge moves in
  headless::PushAction([] { headless::SetShiftFlags(0x10); });
  headless::PushExtended(80);  // move down: not beyond the last row
  headless::PushExtended(75);  // move left
  headless::PushKey(27);
  Prefixed('K', 'D');
  Run({"text"});
  EXPECT_EQ(S().memo_window.left, 2);
  EXPECT_EQ(S().memo_window.right, 74);
  EXPECT_EQ(S().memo_window.bottom, 25);
  EXPECT_EQ(pc::ShiftFlags() & 0x10, 0);
  EXPECT_FALSE(SaidMessage("Reformat text?"));  // word wrap was off

  // With word wrap on, a changed width offers a reformat to the new width.
  S().wrap = true;
  headless::SetShiftFlags(0x10 | 0x02);
  headless::PushExtended(77);  // right: the left edge moves in
  headless::PushAction([] { headless::SetShiftFlags(0); });
  // Keys typed ahead are read between the reformatted lines with the question whether to
  // stop: No twice lets it finish, the third Ctrl-W ends the run.
  dialogs_.buttons = {'Y', 'N', 'N'};
  for (int i = 0; i < 3; ++i) headless::PushKey(Ctrl('W'));
  Run({"one two three four five six seven eight nine ten eleven twelve thirteen fourteen", "x"});
  EXPECT_TRUE(SaidMessage("Reformat text?"));
  EXPECT_TRUE(SaidMessage("Stop reformatting?"));
  EXPECT_EQ(S().wrap_width, 70);
  EXPECT_EQ(Got(), (Lines{"one two three four five six seven eight nine ten eleven twelve",
                          "thirteen fourteen", "x"}));
}

TEST_F(EditorRun, MouseClicks) {
  editor::SetMemoWindow(1, 1, 80, 25, 1, "");
  headless::PushClick(10, 5);  // text area: line 3, column 9
  headless::PushText("X");
  headless::PushClick(80, 24);     // the down arrow
  headless::PushClick(40, 10, 1);  // right click: quit, which asks
  dialogs_.buttons = {'Y'};
  EXPECT_EQ(Run({"a", "b", "c", "d"}), 1);
  EXPECT_EQ(Got()[2], "c       X");
  EXPECT_TRUE(SaidMessage("Abandon changes to memo?"));
  EXPECT_EQ(S().line, 4);
}

TEST_F(EditorRun, MouseOnTheScrollBars) {
  editor::SetMemoWindow(1, 1, 80, 25, 1, "");
  struct Case {
    const char* name;
    std::function<void()> script;
    int line, col;
  };
  const Case cases[] = {
      {"below the thumb: page down", [] { headless::PushClick(80, 20); }, 23, 1},
      {"the up arrow at the top does nothing", [] { headless::PushClick(80, 2); }, 1, 1},
      {"thumb dragged to the bar's end",
       [] {
         headless::PushMouse(80, 3, 1);
         headless::PushMouse(80, 23, 1);
         headless::PushMouse(80, 23, 0);
       },
       300, 1},
      {"thumb dragged halfway",
       [] {
         headless::PushMouse(80, 3, 1);
         headless::PushMouse(80, 13, 1);
         headless::PushMouse(80, 13, 0);
       },
       (300 / 21) * 10 + 1, 1},
      {"right of the horizontal thumb", [] { headless::PushClick(60, 25); }, 1, 40},
      {"the right arrow", [] { headless::PushClick(78, 25); }, 1, 2},
  };
  for (const Case& c : cases) {
    c.script();
    Prefixed('K', 'D');
    Run(Lines(300, "x"));
    EXPECT_EQ(S().line, c.line) << c.name;
    EXPECT_EQ(S().col, c.col) << c.name;
  }
}

TEST_F(EditorRun, MonochromeColours) {
  editor::InitEditorState(false);
  editor::Ed().dialogs = &dialogs_;
  headless::PushText("ab");
  headless::PushExtended(65);  // F7 at column 3
  headless::PushExtended(71);  // Home
  headless::PushExtended(66);  // F8 at column 1: no block
  headless::PushExtended(77);
  headless::PushExtended(65);
  headless::PushExtended(79);
  headless::PushExtended(66);  // block "b"
  headless::PushAction([] {
    EXPECT_EQ(headless::AttrAt(2, 3), 0x0F);  // text: 15 on 0
    EXPECT_EQ(headless::AttrAt(3, 3), 0x70);  // block: 0 on 7
    EXPECT_EQ(headless::AttrAt(2, 2), 0x07);  // status line: 7 on 0
  });
  Prefixed('K', 'D');
  Run({""});
}

TEST_F(EditorRun, ShowDrawsAndEndsAtOnce) {
  EXPECT_EQ(Run({"shown"}, "SHOW"), 0);
  EXPECT_EQ(headless::TextAt(2, 3, 5), "shown");
}

TEST_F(EditorRun, TheScreenComesBack) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) pc::CellAt(c - 1, r - 1) = {'.', 0x1F};
  editor::SetMemoWindow(10, 5, 60, 20, 0x81, "Title");
  Prefixed('K', 'D');
  Run({"text"});
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(headless::RowText(r), std::string(80, '.')) << r;
}

TEST_F(EditorRun, WithoutMemoryForTheSavedScreen) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) pc::CellAt(c - 1, r - 1) = {'.', 0x1F};
  S().other_free = 25 * 160 + 1000;  // not more than the screen and the reserve
  editor::SetMemoWindow(10, 5, 60, 20, 1, "");
  headless::SetShiftFlags(0x10);  // Scroll Lock: no resize mode without the saved screen
  headless::PushExtended(72);
  Prefixed('K', 'D');
  Run({"text"});
  EXPECT_EQ(S().memo_window.top, 5);
  EXPECT_EQ(headless::TextAt(11, 7, 4), "text");  // nothing is put back
  EXPECT_EQ(headless::CharAt(1, 1), '.');
}

TEST_F(EditorRun, OptionKeywords) {
  struct Case {
    const char* text;
    bool noedit, show, nocreate, wrap;
    int width;
  };
  const Case cases[] = {
      {"show", false, true, false, false, 0},   {"NOEDITING", true, false, false, false, 0},
      {" plain ", true, false, true, false, 0}, {"WRAP=60", false, false, false, true, 60},
      {"wrap=x", false, false, false, true, 0}, {"wrap", false, false, false, true, 0},
  };
  for (const Case& c : cases) {
    const editor::RunOptions o = editor::ParseOptions(c.text);
    EXPECT_EQ(o.noedit, c.noedit) << c.text;
    EXPECT_EQ(o.show, c.show) << c.text;
    EXPECT_EQ(o.nocreate, c.nocreate) << c.text;
    EXPECT_EQ(o.wrap, c.wrap) << c.text;
    EXPECT_EQ(o.wrap_width, c.width) << c.text;
  }
  // WRAP=60 stays in force for later runs; word wrap itself is put back.
  S().wrap = false;
  Prefixed('K', 'D');
  Run({"x"}, "WRAP=60");
  EXPECT_EQ(S().wrap_width, 60);
  EXPECT_FALSE(S().wrap);
}

TEST_F(EditorRun, ViewOnlyRefusesChanges) {
  headless::PushText("abc");
  headless::PushKey(Ctrl('Y'));
  Prefixed('K', 'D');
  EXPECT_EQ(Run({"keep"}, "NOEDIT"), 0);
  EXPECT_EQ(Got(), (Lines{"keep"}));
}

}  // namespace
}  // namespace qv::test
