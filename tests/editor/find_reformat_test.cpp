// Find and replace with their options and counts; reformatting paragraphs and the text.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/editor_run.h"
#include "editor/find_replace.h"
#include "editor/reformat.h"
#include "editor/text_edits.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "tests/editor/editor_fixture.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

class FindReplace : public EditorModelTest {
 protected:
  void Find(const std::string& what, const std::string& options) {
    dialogs_.answers = {what, options};
    editor::Find();
  }
};

TEST_F(FindReplace, WholeWordsAndCase) {
  struct Case {
    const char* options;
    int line, col;
    bool found;
  };
  const Case cases[] = {
      {"WU", 2, 1, true}, {"U", 1, 4, true}, {"W", 0, 0, false}, {"", 1, 4, true}};
  for (const Case& c : cases) {
    SetText({"another", "The end"});
    dialogs_.messages.clear();
    Find("the", c.options);
    if (c.found) {
      EXPECT_EQ(S().line, c.line) << c.options;
      EXPECT_EQ(S().col, c.col) << c.options;
      EXPECT_TRUE(dialogs_.messages.empty()) << c.options;
    } else {
      EXPECT_TRUE(SaidMessage("\"the\" not found.")) << c.options;
    }
  }
}

TEST_F(FindReplace, CountsWithGAndDigits) {
  const Lines text{"the cat", "and the dog", "the the end"};
  SetText(text, 2, 1);
  Find("the", "GC");
  EXPECT_TRUE(SaidMessage("Search completed.;\"the\" found 4 times.;CENTERTEXT"));
  EXPECT_EQ(S().line, 3);
  EXPECT_EQ(S().col, 5);
  SetText(text);
  Find("the", "2C");
  EXPECT_TRUE(SaidMessage("Search completed.;\"the\" found 2 times.;CENTERTEXT"));
  EXPECT_EQ(S().line, 2);
  EXPECT_EQ(S().col, 5);
  // Repeat goes on after the cursor without prompts.
  dialogs_.prompts.clear();
  Key(Ctrl('L'));
  EXPECT_TRUE(dialogs_.prompts.empty());
  EXPECT_EQ(S().line, 3);
  EXPECT_EQ(S().col, 5);
  SetText(text, 3, 1);
  Find("the", "B");
  EXPECT_EQ(S().line, 3);
  EXPECT_EQ(S().col, 1);
}

TEST_F(FindReplace, RepeatBeforeAnyFind) {
  SetText({"text"});
  Key(Ctrl('L'));
  EXPECT_TRUE(SaidMessage("\"\" not found."));
}

TEST_F(FindReplace, ReplaceAsksOrNot) {
  SetText({"a cat and a cat", "cat"});
  dialogs_.answers = {"cat", "dog", "GNC"};
  editor::FindReplace();
  EXPECT_EQ(Got(), (Lines{"a dog and a dog", "dog"}));
  EXPECT_TRUE(
      SaidMessage("Replacing completed.;\"cat\" replaced with \"dog\" 3 times.;CENTERTEXT"));
  EXPECT_TRUE(S().modified);
  // Asking: N passes the first, Y replaces the second, Q stops.
  SetText({"cat cat cat"});
  dialogs_.answers = {"cat", "cow", "G"};
  headless::PushText("NYQ");
  editor::FindReplace();
  EXPECT_EQ(Got(), (Lines{"cat cow cat"}));
}

TEST_F(FindReplace, PromptAnswersAreCutToTheirVariables) {
  SetText(Lines(50, "x"));
  dialogs_.answers = {"123456789"};
  headless::PushKey('N');
  Key(Ctrl('O'));
  EXPECT_EQ(S().goto_answer, "1234567");
  EXPECT_EQ(S().line, 50);
  dialogs_.answers = {std::string(100, 'f'), ""};
  editor::Find();
  EXPECT_EQ(S().find_text.size(), 79u);
}

class Reformatting : public EditorModelTest {
 protected:
  void SetUp() override {
    EditorModelTest::SetUp();
    S().wrap = true;
  }
  static std::string NonBlanks() {
    std::string all;
    for (const auto& l : Got())
      for (char c : l)
        if (c != ' ') all += c;
    return all;
  }
};

TEST_F(Reformatting, ParagraphsFillUpToTheWidth) {
  struct Case {
    const char* name;
    int width;
    Lines text, expect;
  };
  const Case cases[] = {
      {"short lines joined, last line stays", 70, {"aa bb", "cc", "dd"}, {"aa bb cc", "dd"}},
      {"stops at a blank line", 70, {"aa", "bb", "", "cc", "dd"}, {"aa bb", "", "cc", "dd"}},
      {"long line broken at a word", 10, {"aaaa bbbb cccc", "end"}, {"aaaa bbbb", "cccc", "end"}},
      {"single blanks between joined words", 70, {"aa   ", "   bb", "x"}, {"aa bb", "x"}},
      {"a word too long ends it", 5, {"   verylongword", "x", "y"}, {"   verylongword", "x", "y"}},
  };
  for (const Case& c : cases) {
    SetText(c.text);
    editor::Reformat(c.width, false);
    EXPECT_EQ(Got(), c.expect) << c.name;
  }
  EXPECT_TRUE(SaidMessage(editor::kLineTooLong));
}

TEST_F(Reformatting, WholeTextPassesOverlongWordsWithoutLosingCharacters) {
  SetText({"ab verylongword cd ef", "   anotherlongword x", "gh", "ij", "kl"}, 3, 1);
  const std::string before = NonBlanks();
  editor::Reformat(6, true);
  EXPECT_EQ(NonBlanks(), before);
  EXPECT_EQ(Got(), (Lines{"ab", "verylongword cd ef", "   anotherlongword x", "gh ij", "kl"}));
  EXPECT_EQ(S().line, 3);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Reformatting, NothingWithWordWrapOffOrViewOnly) {
  SetText({"a", "b", "c"});
  S().wrap = false;
  editor::Reformat(70, false);
  EXPECT_EQ(Got(), (Lines{"a", "b", "c"}));
  S().wrap = true;
  S().opt.noedit = true;
  editor::Reformat(70, false);
  EXPECT_EQ(Got(), (Lines{"a", "b", "c"}));
}

// After Ctrl-B or a new wrap width the reformatted paragraph stays in view: its first
// line keeps the row it had, the following rows show its lines and the cursor is on
// the row of its line; a paragraph longer than the window scrolls just enough to show
// the cursor on the last row.
TEST_F(Reformatting, TheParagraphStaysInViewOnTheScreen) {
  struct Case {
    const char* name;
    int paragraph_lines;  // short lines of the paragraph before the reformat
    bool go_to_line;      // Ctrl-O N puts the paragraph's first line on the first row
    bool new_width;       // Ctrl-O R with width 30 instead of Ctrl-B
    int first_row;        // text row of the paragraph's first line afterwards
  };
  const Case cases[] = {
      {"Ctrl-B, paragraph on the first row", 20, true, false, 1},
      {"Ctrl-B, paragraph in the middle", 20, false, false, 10},
      {"new width, paragraph in the middle", 20, false, true, 10},
      {"Ctrl-B, paragraph longer than the window", 200, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    S().wrap_width = 70;
    Lines text;
    for (int i = 1; i <= 9; ++i) text.push_back("intro line " + std::to_string(i));
    for (int i = 0; i < c.paragraph_lines; ++i)
      text.push_back("word" + std::to_string(i) + " more" + std::to_string(i));
    text.push_back("");
    for (int i = 1; i <= 30; ++i) text.push_back("after " + std::to_string(i));
    S().text.Assign(text);
    if (c.go_to_line) {
      dialogs_.answers = {"10"};
      headless::PushKey(Ctrl('O'));
      headless::PushKey('N');
    } else {
      for (int i = 0; i < 9; ++i) headless::PushExtended(80);  // Down to line 10, row 10
    }
    if (c.new_width) {
      dialogs_.answers.push_back("30");
      headless::PushKey(Ctrl('O'));
      headless::PushKey('R');
    } else {
      headless::PushKey(Ctrl('B'));
    }
    // The screen is looked at when the editor waits for the next key (a key already
    // waiting would be taken by the reformat as a wish to stop it).
    headless::WhenWaiting([&] {
      const auto& s = S();
      const int h = s.TextHeight();
      int col = 0, row = 0;
      pc::GetCursorPos(col, row);
      // The cursor is on the row that shows its line.
      const int cursor_row = row + 2 - s.win.text_top;
      EXPECT_EQ(cursor_row, s.row);
      const int first = s.line - s.row + 1;  // the line on the first text row
      EXPECT_EQ(headless::TextAt(s.win.text_left, s.win.text_top, 20).substr(0, 12),
                (S().text.Line(first) + std::string(20, ' ')).substr(0, 12));
      if (c.first_row > 0) {
        // The paragraph's first line (line 10) where it was, its lines below it, and
        // the cursor after them.
        EXPECT_EQ(first, 10 - c.first_row + 1);
        EXPECT_GT(s.line, 10);
        EXPECT_LE(s.row, h);
        for (int n = 10; n < s.line; ++n) {
          const int y = s.win.text_top + (n - first);
          const std::string want = s.text.Line(n).substr(0, 20);
          EXPECT_EQ(headless::TextAt(s.win.text_left, y, static_cast<int>(want.size())), want)
              << "line " << n;
        }
      } else {
        // Longer than the window: the cursor on the last row, the paragraph above it.
        EXPECT_EQ(s.row, h);
        EXPECT_GT(first, 10);
        EXPECT_NE(s.text.Line(first).find("word"), std::string::npos) << s.text.Line(first);
      }
      headless::PushKey(Ctrl('W'));
      return true;
    });
    editor::RunEditor("");
    // The paragraph was reformatted: its first line now holds several of the short ones.
    EXPECT_GT(S().text.Line(10).size(), text[9].size() + 5);
  }
}

}  // namespace
}  // namespace qv::test
