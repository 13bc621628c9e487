// The marked block: marking, deleting, copying and moving, and the key prefixes.
#include <gtest/gtest.h>

#include "editor/editor_commands.h"
#include "editor/text_edits.h"
#include "tests/editor/editor_fixture.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;
using editor::TextPos;

// Each test sets a text, marks a block by moving the cursor, runs a block command at the cursor
// and compares the text, the cursor and the marks. All of it goes through the one shared editor
// state, so a command works at whatever cursor the previous step left. Lines and columns count
// from 1, and the end mark stands one column past the last marked character.
class Blocks : public EditorModelTest {
 protected:
  static void Mark(int bl, int bc, int el, int ec) {
    S().line = bl;
    S().col = bc;
    editor::MarkBegin();
    S().line = el;
    S().col = ec;
    editor::MarkEnd();
  }
  // A prefix key followed by a second key, as typed.
  static void Prefixed(char prefix, uint8_t second) {
    // The second key is queued first, because handling the prefix reads it from the keyboard queue
    // within the same call.
    headless::PushKey(second);
    Key(Ctrl(prefix));
  }
};

TEST_F(Blocks, MarksInBothOrders) {
  SetText({"abcdef", "ghi"});
  Mark(1, 2, 1, 5);
  EXPECT_TRUE(S().block.marked);
  // End before begin: no block.
  S().col = 1;
  editor::MarkEnd();
  EXPECT_FALSE(S().block.marked);
  // Begin on the end: both marks go.
  S().line = 1;
  S().col = 1;
  editor::MarkBegin();
  EXPECT_FALSE(S().block.begin.Set());
  EXPECT_FALSE(S().block.end.Set());
  // An end at column 1 of a later line ends the block with the line before it.
  Mark(1, 3, 2, 1);
  EXPECT_TRUE(S().block.marked);
  EXPECT_EQ(S().block.end, (TextPos{1, editor::kEndOfLine}));
  EXPECT_FALSE(S().block.end_inside_line);
}

TEST_F(Blocks, PrefixLettersInAnyCaseOrAsControlKeys) {
  struct Case {
    uint8_t second;
    bool marks;
  };
  for (const Case& c :
       {Case{'B', true}, Case{'b', true}, Case{Ctrl('B'), true}, Case{'5', false}}) {
    SetText({"abc"}, 1, 2);
    // Clearing the block keeps a begin mark of an earlier round from passing for this one.
    S().block = {};
    const int beeps = headless::BeepCount();
    Prefixed('K', c.second);
    EXPECT_EQ(S().block.begin.Set(), c.marks) << int(c.second);
    EXPECT_EQ(headless::BeepCount(), beeps + (c.marks ? 0 : 1)) << int(c.second);
  }
}

TEST_F(Blocks, DeleteWithinOneLine) {
  struct Case {
    int bc, ec;
    Lines expect;
  };
  // With all three characters marked (columns 1 to 4) the line itself goes, not just its text.
  for (const Case& c :
       {Case{1, 3, {"c", "next"}}, Case{1, 4, {"next"}}, Case{2, 3, {"ac", "next"}}}) {
    SetText({"abc", "next"});
    Mark(1, c.bc, 1, c.ec);
    Prefixed('K', 'Y');
    EXPECT_EQ(Got(), c.expect) << c.bc << "-" << c.ec;
    EXPECT_FALSE(S().block.marked);
  }
}

TEST_F(Blocks, DeleteOverLines) {
  SetText({"abcdef", "middle", "uvwxyz", "tail"});
  // What stays is "ab" before the begin and "xyz" after the end, joined at the begin, where the
  // cursor lands.
  Mark(1, 3, 3, 4);
  editor::DeleteBlock();
  EXPECT_EQ(Got(), (Lines{"abxyz", "tail"}));
  EXPECT_EQ(S().line, 1);
  EXPECT_EQ(S().col, 3);
  // From column 1 through the end line's line break: the lines go.
  SetText({"one", "two", "three"});
  Mark(1, 1, 3, 1);
  editor::DeleteBlock();
  EXPECT_EQ(Got(), (Lines{"three"}));
}

TEST_F(Blocks, CopyAndMoveKeepTheBlockMarked) {
  SetText({"abc", "xyz"});
  Mark(1, 1, 1, 3);  // "ab"
  S().line = 2;
  S().col = 2;
  editor::CopyBlock();
  EXPECT_EQ(Got(), (Lines{"abc", "xabyz"}));
  EXPECT_EQ(S().block.begin, (TextPos{2, 2}));
  EXPECT_EQ(S().block.end, (TextPos{2, 4}));

  SetText({"first", "second", "third"});
  Mark(1, 1, 2, 1);  // the whole first line with its line break
  S().line = 3;
  S().col = 1;
  editor::MoveBlock();
  EXPECT_EQ(Got(), (Lines{"second", "first", "third"}));
  EXPECT_TRUE(S().block.marked);
  EXPECT_EQ(S().block.begin, (TextPos{2, 1}));
  EXPECT_EQ(S().line, 2);

  SetText({"abcdef", "ghijkl", "end"});
  Mark(1, 4, 2, 3);  // "def" + break + "gh"
  S().line = 3;
  S().col = 2;
  editor::CopyBlock();
  // The break inside the block splits the target line: "e" + "def", then "gh" + "nd".
  EXPECT_EQ(Got(), (Lines{"abcdef", "ghijkl", "edef", "ghnd"}));
  EXPECT_EQ(S().block.begin, (TextPos{3, 2}));
  EXPECT_EQ(S().block.end, (TextPos{4, 3}));
}

TEST_F(Blocks, CopyRefusesTooLongLinesAndOverwriteMode) {
  // 250 characters and the 7 of the block would make 257, over the 255 a line holds.
  SetText({std::string(250, 'a'), "bcdefgh"});
  Mark(2, 1, 2, 8);
  S().line = 1;
  S().col = 251;
  editor::CopyBlock();
  EXPECT_EQ(Got()[0], std::string(250, 'a'));
  EXPECT_TRUE(SaidMessage(editor::kLineTooLong));
  // Here 14 characters would fit, so the length is not what refuses the copy.
  S().insert = false;
  S().line = 2;
  S().col = 8;
  editor::CopyBlock();
  EXPECT_EQ(Got()[1], "bcdefgh");
}

TEST_F(Blocks, EditsKeepTheMarksOnTheirText) {
  SetText({"hello world", "x"});
  Mark(1, 7, 1, 12);  // "world"
  S().line = 1;
  S().col = 1;
  Type(">>");
  // Two characters typed before the block move both columns by two: 7 to 9 and 12 to 14.
  EXPECT_EQ(S().block.begin, (TextPos{1, 9}));
  EXPECT_EQ(S().block.end, (TextPos{1, 14}));
  S().line = 1;
  S().col = 1;
  Key(13);
  EXPECT_EQ(S().block.begin, (TextPos{2, 9}));
  S().line = 1;
  S().col = 1;
  Key(Ctrl('Y'));
  EXPECT_EQ(S().block.begin, (TextPos{1, 9}));
}

}  // namespace
}  // namespace qv::test
