// Typing, word wrap, joins, word and line deletion on the editor's text.
#include <gtest/gtest.h>

#include "editor/editor_commands.h"
#include "tests/editor/editor_fixture.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

// Keys are fed one by one through the editor's key translation, and the resulting text, cursor,
// tones and messages are compared. The first group covers changes to the text, the second cursor
// movement. Each case sets its text and cursor anew, but switches such as word wrap live in the
// shared state and stay as set until the test ends, so tables that depend on wrap set it for each
// case.
class Editing : public EditorModelTest {};

TEST_F(Editing, WordWrapAtSeventyKeepsTheIndentation) {
  SetText({"  "}, 1, 3);
  S().wrap = true;
  S().wrap_width = 70;
  std::string typed;
  for (int i = 0; i < 14; ++i) typed += "word ";
  Type(typed);
  // 13 words end in column 66; the 14th, typed at 68-69, moves to the next line.
  const std::string first = "  " + std::string(
                                       "word word word word word word word word word "
                                       "word word word word");
  ASSERT_EQ(Got(), (Lines{first, "  word"}));
  EXPECT_EQ(S().line, 2);
  // The cursor stands past the blank typed after the last word: 2 of indentation, 4 letters and 1
  // blank put it in column 8. The text read back does not hold that blank.
  EXPECT_EQ(S().col, 8);
}

TEST_F(Editing, OneWordFillingTheLineBreaksAtTheCursor) {
  SetText({""});
  S().wrap = true;
  // There is no blank to break at, so the line is cut where the cursor is. At width 10 the first
  // line keeps 9 characters and the tenth starts the next.
  S().wrap_width = 10;
  Type("abcdefghijkl");
  EXPECT_EQ(Got(), (Lines{"abcdefghi", "jkl"}));
}

TEST_F(Editing, TypingIntoAFullLineIsRefusedWithTwoTones) {
  SetText({std::string(255, 'a')}, 1, 10);
  const int beeps = headless::BeepCount();
  Type("b");
  EXPECT_EQ(Got()[0], std::string(255, 'a'));
  EXPECT_EQ(headless::BeepCount(), beeps + 2);
  EXPECT_TRUE(S().modified);  // a refused character still marks the text changed
}

TEST_F(Editing, AChangedLineThatCannotBeStoredIsKept) {
  SetText({"hello", "world"}, 1, 6);
  // Only 5 bytes are free above the reserve, too few to store the longer line, so the old one must
  // survive with a message.
  S().text.SetHeapSize(S().text.UsedBytes() + editor::kStoreReserve + 5);
  Type("!");
  EXPECT_EQ(Got(), (Lines{"hello", "world"}));
  ASSERT_FALSE(dialogs_.messages.empty());
  Key(13);  // the split cannot be stored either
  EXPECT_EQ(Got(), (Lines{"hello", "world"}));
  // Room for one of the two lines of a split only: the split is not made at all.
  SetText({"hello world"}, 1, 7);
  // A split stores two lines. Making only one of them would lose the other half of the text, so
  // neither is changed.
  S().text.SetHeapSize(S().text.UsedBytes() + editor::kStoreReserve + 20);
  Key(13);
  EXPECT_EQ(Got(), (Lines{"hello world"}));
}

TEST_F(Editing, DelAndBackspaceJoinLines) {
  struct Case {
    const char* name;
    Lines text;
    int line, col;
    uint8_t key;
    bool wrap;
    Lines expect;
  };
  const std::string long_a(200, 'a'), long_b(60, 'b');
  // Keys 7 and 8 are Del and Backspace. A join puts one blank between the lines; from beyond the
  // end the gap is filled first, so column 6 after "abc" gives two blanks of padding and the one
  // of the join. With wrap on, the soft return \x8D disappears in the join. 200 and 60 characters
  // exceed a line, so both lines stay as they are.
  const Case cases[] = {
      {"del after last", {"abc", "def"}, 1, 4, 7, false, {"abc def"}},
      {"backspace at column 1", {"abc", "def"}, 2, 1, 8, false, {"abc def"}},
      {"del beyond end pads", {"abc", "def"}, 1, 6, 7, false, {"abc   def"}},
      {"del on soft return", {"abc\x8D", "def"}, 1, 4, 7, true, {"abc def"}},
      {"join too long", {long_a, long_b}, 1, 201, 7, false, {long_a, long_b}},
      {"del on last line beyond end", {"abc"}, 1, 5, 7, false, {"abc"}},
      {"del a character", {"abc"}, 1, 2, 7, false, {"ac"}},
      {"backspace at 1,1", {"abc"}, 1, 1, 8, false, {"abc"}},
      {"backspace beyond end only moves", {"ab", "cd"}, 1, 6, 8, false, {"ab", "cd"}},
      {"backspace deletes left", {"abc"}, 1, 3, 8, false, {"ac"}},
  };
  for (const Case& c : cases) {
    SetText(c.text, c.line, c.col);
    S().wrap = c.wrap;
    Key(c.key);
    EXPECT_EQ(Got(), c.expect) << c.name;
  }
}

TEST_F(Editing, DeleteWordAndLine) {
  struct Case {
    const char* name;
    Lines text;
    int line, col;
    uint8_t key;
    Lines expect;
  };
  // Ctrl-T takes either a word or a run of blanks, not both at once. Ctrl-Y on the last line of
  // several empties it and keeps the line.
  const Case cases[] = {
      {"word and not its blanks", {"hello  world"}, 1, 1, Ctrl('T'), {"  world"}},
      {"blanks up to the word", {"hello  world"}, 1, 6, Ctrl('T'), {"helloworld"}},
      {"stops at a separator", {"ab,cd"}, 1, 1, Ctrl('T'), {",cd"}},
      {"empty line goes", {"a", "", "b"}, 2, 1, Ctrl('T'), {"a", "b"}},
      {"beyond the end joins", {"ab", "cd"}, 1, 3, Ctrl('T'), {"ab cd"}},
      {"line removed", {"a", "b", "c"}, 2, 1, Ctrl('Y'), {"a", "c"}},
      {"last line emptied", {"a", "b"}, 2, 1, Ctrl('Y'), {"a", ""}},
  };
  for (const Case& c : cases) {
    SetText(c.text, c.line, c.col);
    Key(c.key);
    EXPECT_EQ(Got(), c.expect) << c.name;
  }
  SetText({"only"});
  // The flag is cleared first, so only deleting the one remaining line can have set it.
  S().emptied = false;
  Key(Ctrl('Y'));
  EXPECT_TRUE(S().emptied);
}

TEST_F(Editing, NewLineSplitsAndIndents) {
  // Column 14 is the "t" of "text". The blank before it is dropped from the first half, and the
  // second half gets the same four blanks, which puts the cursor in column 5.
  SetText({"    indented text"}, 1, 14);
  Key(13);
  EXPECT_EQ(Got(), (Lines{"    indented", "    text"}));
  EXPECT_EQ(S().col, 5);
  SetText({"abcdef"}, 1, 4);
  // Ctrl-N splits like Enter, but the cursor stays at the split.
  Key(Ctrl('N'));
  EXPECT_EQ(Got(), (Lines{"abc", "def"}));
  EXPECT_EQ(S().line, 1);
  EXPECT_EQ(S().col, 4);
  // With the limit already reached, Enter must leave the text alone and say why.
  S().text.SetLineLimit(2);
  SetText({"a", "b"}, 2, 1);
  Key(13);
  EXPECT_EQ(Got(), (Lines{"a", "b"}));
  EXPECT_TRUE(SaidMessage("Document can contain up to 2 lines."));
}

TEST_F(Editing, TabGoesToTheNextWordOfTheLineAbove) {
  SetText({"one two three", "x"}, 2, 2);
  Key(9);
  // "two" starts in column 5 of the line above, so blanks fill columns 2 to 4.
  EXPECT_EQ(Got()[1], "x   ");
  EXPECT_EQ(S().col, 5);
  // No word follows in the line above, so the key changes nothing in the text.
  SetText({"one", "x"}, 2, 5);
  Key(9);
  EXPECT_EQ(Got()[1], "x");
}

TEST_F(Editing, OverwriteReplacesAndEnterDoesNotSplit) {
  SetText({"abc"}, 1, 2);
  Key(Ctrl('V'));
  Type("X");
  EXPECT_EQ(Got(), (Lines{"aXc"}));
  // Enter on the last line in overwrite mode adds an empty line below instead of cutting "aXc" at
  // the cursor.
  Key(13);
  EXPECT_EQ(Got(), (Lines{"aXc", ""}));
  EXPECT_EQ(S().line, 2);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

class Moving : public EditorModelTest {};

TEST_F(Moving, PagesAndEndsOfTheText) {
  struct Case {
    const char* name;
    int line, row;
    uint8_t scan;
    int to_line, to_row;
  };
  // 100 lines in a 22-row text area.
  const Case cases[] = {
      {"page down", 1, 1, 81, 23, 1},          {"page up keeps the row", 50, 5, 73, 28, 5},
      {"page up to the top", 10, 5, 73, 1, 1}, {"page down to the end", 90, 3, 81, 100, 11},
      {"end of text", 40, 7, 118, 100, 12},    {"top of text", 40, 7, 132, 1, 1},
  };
  std::vector<std::string> text(100, "x");
  for (const Case& c : cases) {
    SetText(text, c.line, 1);
    // SetText has derived a row from the line, so the case's own row must be set after it.
    S().row = c.row;
    Key(0, c.scan);
    EXPECT_EQ(S().line, c.to_line) << c.name;
    EXPECT_EQ(S().row, c.to_row) << c.name;
  }
}

TEST_F(Moving, WordsAndTheSoftReturn) {
  struct Case {
    const char* name;
    std::string line;
    int col;
    uint8_t key, scan;
    bool wrap;
    int to_col;
  };
  // Either key or scan is 0 in each case, as a key arrives with a character or with a scan code
  // alone. The soft return in column 4 is skipped only while wrap is on; with wrap off it counts
  // as a character and End goes to column 5.
  const Case cases[] = {
      {"word right", "hello  world foo", 1, Ctrl('F'), 0, false, 8},
      {"word right again", "hello  world foo", 8, Ctrl('F'), 0, false, 14},
      {"word left to the word before", "hello  world foo", 14, Ctrl('A'), 0, false, 8},
      {"word left to column 1", "hello  world foo", 8, Ctrl('A'), 0, false, 1},
      {"end after the text", "abc", 1, 0, 79, false, 4},
      {"end stops on the soft return", "abc\x8D", 1, 0, 79, true, 4},
      {"end with wrap off passes it", "abc\x8D", 1, 0, 79, false, 5},
      {"home", "abc", 3, 0, 71, false, 1},
  };
  for (const Case& c : cases) {
    SetText({c.line, "next"}, 1, c.col);
    S().wrap = c.wrap;
    Key(c.key, c.scan);
    EXPECT_EQ(S().col, c.to_col) << c.name;
  }
  // Typing keeps the soft return at the line's end.
  SetText({"ab\x8D"}, 1, 3);
  S().wrap = true;
  Type("cd");
  EXPECT_EQ(Got()[0], "abcd\x8D");
}

}  // namespace
}  // namespace qv::test
