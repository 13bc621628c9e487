// Find and replace with their options and counts; reformatting paragraphs and the text.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/find_replace.h"
#include "editor/reformat.h"
#include "editor/text_edits.h"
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

}  // namespace
}  // namespace qv::test
