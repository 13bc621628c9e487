#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "screen/text_helpers.h"
#include "table/memo_hooks.h"
#include "tests/support/forms_test.h"

namespace qv::test {
namespace {

using headless::PushAction;
using headless::PushExtended;
using headless::PushKey;
using headless::PushText;

constexpr uint8_t kUp = 72, kLeft = 75, kRight = 77, kEnd = 79, kPgDn = 81, kPgUp = 73, kIns = 82,
                  kCtrlEnd = 117, kCtrlHome = 119, kF9 = 67, kShiftTab = 15;

class ReadGetsTest : public FormsTest {
 protected:
  // A string GET of `width` at (col,row) with no label.
  template <size_t N>
  void Str(int col, int row, uint8_t (&buf)[N], const std::string& text, int width) {
    SetText(buf, text);
    SayGet(col, row, "", GetVar::Text(buf), kGetString, width);
  }
};

TEST_F(ReadGetsTest, NoGetsReturnsAtOnce) {
  SetLastKey(99);
  ReadGets();
  EXPECT_EQ(GetExitCode(), 0);
  EXPECT_EQ(LastKey(), 0);
}

TEST_F(ReadGetsTest, TypingThroughTheLastPositionMovesOnAndEndsTheForm) {
  uint8_t a[4], b[4];
  Str(1, 2, a, "...", 3);
  Str(1, 3, b, "...", 3);
  PushText("abcdef");
  ReadGets();
  EXPECT_EQ(GetExitCode(), 0);
  EXPECT_EQ(Text(a), "abc");
  EXPECT_EQ(Text(b), "def");
  EXPECT_EQ(headless::TextAt(1, 3, 3), "def");
  EXPECT_EQ(headless::AttrAt(1, 3), NormalColor());  // colours restored
  EXPECT_EQ(GetCount(), 0);
}

TEST_F(ReadGetsTest, EndingKeysGiveTheirExitCodes) {
  struct Case {
    const char* name;
    uint8_t ch, scan;
    int8_t code;
    uint8_t last_key;
  };
  const Case cases[] = {
      {"Ctrl-W", 23, 0, 0, 23},
      {"Ctrl-End", 0, kCtrlEnd, 0, 23},
      {"PgDn", 0, kPgDn, -1, 241},
      {"Ctrl-N", 14, 0, -1, 14},
      {"PgUp", 0, kPgUp, -2, 242},
      {"Ctrl-Q", 17, 0, 1, 17},
      {"Up in GET 1", 0, kUp, -2, 5},
      {"Left at GET 1 start", 0, kLeft, -2, 19},
      {"Ctrl-E", 5, 0, -2, 5},
      {"Ctrl-S", 19, 0, -2, 19},
      {"Shift-Tab", 0, kShiftTab, -2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t a[4], b[4];
    Str(1, 2, a, "abc", 3);
    Str(1, 3, b, "def", 3);
    PushKey(c.ch, c.scan);
    ReadGets();
    EXPECT_EQ(GetExitCode(), c.code);
    EXPECT_EQ(LastKey(), c.last_key);
    EXPECT_EQ(headless::PendingInput(), 0u);
  }
}

TEST_F(ReadGetsTest, EscapeDependsOnTheSwitch) {
  uint8_t a[4];
  Str(1, 2, a, "abc", 3);
  DisableEscape();
  PushText("x");
  PushKey(27);
  PushKey(23);
  ReadGets();
  EXPECT_EQ(GetExitCode(), 0);
  EXPECT_EQ(Text(a), "xbc");

  EnableEscape();
  Str(1, 2, a, "abc", 3);
  PushText("y");
  PushKey(27);
  ReadGets();
  EXPECT_EQ(GetExitCode(), 2);
  EXPECT_EQ(LastKey(), 27);
  EXPECT_EQ(Text(a), "ybc");  // the text is stored; the caller discards it
}

TEST_F(ReadGetsTest, ByteOutOfRangeShowsTheRangeMessageAndKeepsTheField) {
  uint8_t b = 5;
  SayGet(10, 4, "Qty:", GetVar::Byte(b), kGetByte);
  std::string message, row_after;
  std::pair<int, int> cursor;
  PushText("300");
  PushAction([&] { message = headless::RowText(1); });
  PushKey(' ');  // any key after the message
  // The message wait empties the keyboard buffer; a mouse report keeps the rest of the
  // script out of its reach.
  headless::PushMouse(80, 25, 0);
  PushAction([&] {
    row_after = headless::RowText(1);
    cursor = Cursor();
  });
  PushText("200");
  ReadGets();
  EXPECT_EQ(message, std::string(18, ' ') + "Range = 0 to 255   Press any key..." +
                         std::string(80 - 18 - 35, ' '));
  EXPECT_EQ(row_after, std::string(80, ' '));
  EXPECT_EQ(cursor, std::make_pair(14, 4));
  EXPECT_EQ(b, 200);
  EXPECT_EQ(GetExitCode(), 0);
}

TEST_F(ReadGetsTest, CharRangeAcceptsOnlyTheListedLetters) {
  char c = 'Y';
  SayGet(5, 6, "Ok?", GetVar::Char(c), kGetChar);
  SetRange("YN", "");
  std::string message;
  PushText("X");
  PushAction([&] { message = RTrim(headless::RowText(1)); });
  PushKey(' ');
  headless::PushMouse(80, 25, 0);
  PushText("N");
  ReadGets();
  EXPECT_EQ(message, std::string(18, ' ') + "Range = YN   Press any key...");
  EXPECT_EQ(c, 'N');
  EXPECT_EQ(GetExitCode(), 0);
}

TEST_F(ReadGetsTest, RealFieldRealignsAtTheDecimalPoint) {
  double cost = 0;
  SayGet(1, 3, "Cost:", GetVar::Real(cost), kGetReal, 9, 2);
  std::string shown;
  std::pair<int, int> cursor;
  PushText("12.");
  PushAction([&] {
    shown = headless::TextAt(6, 3, 9);
    cursor = Cursor();
  });
  PushText("5");
  PushKey(13);
  ReadGets();
  EXPECT_EQ(shown, "    12.00");
  EXPECT_EQ(cursor, std::make_pair(6 + 7, 3));  // on the first decimal
  EXPECT_DOUBLE_EQ(cost, 12.5);
}

TEST_F(ReadGetsTest, RealEntryRefusesMisplacedPointsAndSigns) {
  struct Case {
    int decimals;
    const char* keys;
    double want;
  };
  const Case cases[] = {
      {0, "1.2", 12},     // no decimals: the point is refused
      {2, "-3.5", -3.5},  // a leading sign
      {2, "3-", 3},       // a sign after the first column is refused
      {2, "1.23", 1.23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    double v = 0;
    SayGet(1, 3, "", GetVar::Real(v), kGetReal, 9, c.decimals);
    PushText(c.keys);
    PushKey(13);
    ReadGets();
    EXPECT_DOUBLE_EQ(v, c.want);
  }
}

TEST_F(ReadGetsTest, EnterDropsTheRestOfANumericField) {
  struct Case {
    uint8_t type;
    const char* keys;
    int want;
  };
  const Case cases[] = {{kGetInteger, "12", 12}, {kGetByte, "12", 12}, {kGetLong, "7", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    alignas(8) uint8_t mem[8] = {};
    int32_t start = 345;
    std::memcpy(mem, &start, FixedVarSize(c.type) == 1 ? 0 : FixedVarSize(c.type));
    if (FixedVarSize(c.type) == 1) mem[0] = 200;
    SayGet(1, 3, "", GetVar(mem, FixedVarSize(c.type)), c.type, 3);
    PushText(c.keys);
    PushKey(13);
    ReadGets();
    int got = c.type == kGetByte      ? mem[0]
              : c.type == kGetInteger ? *reinterpret_cast<int16_t*>(mem)
                                      : *reinterpret_cast<int32_t*>(mem);
    EXPECT_EQ(got, c.want);
  }
  // After Right the rest is kept.
  int16_t n = 345;
  SayGet(1, 3, "", GetVar::Integer(n), kGetInteger, 3);
  PushText("1");
  PushExtended(kRight);
  PushKey(13);
  ReadGets();
  EXPECT_EQ(n, 145);
}

TEST_F(ReadGetsTest, RequiredDateOfBlanksIsKept) {
  uint8_t d[9] = {};
  SayGet(1, 5, "Date:", GetVar::Text(d), kGetDate);
  SetRequired();
  int beeps = headless::BeepCount();
  std::pair<int, int> cursor;
  PushKey(13);
  PushAction([&] { cursor = Cursor(); });
  PushText("0102");
  PushKey(13);  // blank year: this year is filled in
  ReadGets();
  EXPECT_EQ(headless::BeepCount(), beeps + 1);
  EXPECT_EQ(cursor, std::make_pair(6, 5));
  EXPECT_EQ(Text(d), "01/02/26");
  EXPECT_EQ(GetExitCode(), 0);
}

TEST_F(ReadGetsTest, InvalidDateBeepsAndStays) {
  CenturyOn();
  uint8_t d[11] = {};
  SayGet(1, 5, "", GetVar::Text(d), kGetDate);
  int beeps = headless::BeepCount();
  PushText("02291900");  // fills the field: leaving it fails the check
  PushAction([] {});
  PushText("02292000");
  ReadGets();
  EXPECT_EQ(headless::BeepCount(), beeps + 1);
  EXPECT_EQ(Text(d), "02/29/2000");
}

TEST_F(ReadGetsTest, CtrlUUndoesAndAnUnchangedFieldIsLeftAlone) {
  uint8_t a[6];
  Str(1, 2, a, "abc", 5);
  PushText("xy");
  PushKey(21);  // Ctrl-U
  PushKey(13);
  ReadGets();
  EXPECT_EQ(Text(a), "abc");  // not even padded: nothing was changed
}

TEST_F(ReadGetsTest, EditingKeys) {
  struct Case {
    const char* name;
    const char* start;
    std::vector<std::pair<uint8_t, uint8_t>> keys;  // (char, scan)
    const char* want;
  };
  const Case cases[] = {
      {"Del", "abcde", {{7, 0}}, "bcde "},
      {"Ctrl-G", "abcde", {{0, kRight}, {7, 0}}, "acde "},
      {"Backspace", "abcde", {{0, kRight}, {0, kRight}, {8, 0}}, "acde "},
      {"Backspace at start", "abcde", {{8, 0}}, "abcde"},
      {"Ctrl-Y", "abcde", {{0, kRight}, {25, 0}}, "a    "},
      {"Ctrl-T word", "ab cd", {{20, 0}}, " cd  "},
      {"Ctrl-T blanks", "a   d", {{0, kRight}, {20, 0}}, "ad   "},
      {"End then type", "ab   ", {{0, kEnd}, {'z', 0}}, "abz  "},
      {"Ctrl-O then type", "ab   ", {{15, 0}, {'z', 0}}, "abz  "},
      {"Home", "abcde", {{0, kRight}, {0, kRight}, {11, 0}, {'z', 0}}, "zbcde"},
      {"Ctrl-F", "ab cd", {{6, 0}, {'z', 0}}, "ab zd"},
      {"Ctrl-A", "ab cd", {{0, kEnd}, {1, 0}, {'z', 0}}, "ab zd"},
      {"Insert", "abcd ", {{0, kIns}, {'z', 0}}, "zabcd"},
      {"Ctrl-V insert", "abcde", {{22, 0}, {'z', 0}}, "zabcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetInsertMode(false);
    uint8_t a[6];
    Str(1, 2, a, c.start, 5);
    for (auto [ch, scan] : c.keys) PushKey(ch, scan);
    PushKey(23);
    ReadGets();
    EXPECT_EQ(Text(a), c.want);
  }
  EXPECT_TRUE(InsertMode());  // insert mode persists between forms
}

TEST_F(ReadGetsTest, InsertModeStopsAtALiteral) {
  uint8_t a[11];
  Str(1, 2, a, "12/34/5678", 10);
  PICTURE("99/99/9999");
  SetInsertMode(true);
  PushText("9");
  PushKey(23);
  ReadGets();
  EXPECT_EQ(Text(a), "91/34/5678");
}

TEST_F(ReadGetsTest, TemplateLiteralsAreSkipped) {
  uint8_t a[11];
  Str(1, 2, a, "", 10);
  PICTURE("99/99/9999");
  PushText("1231");
  PushAction([&] { EXPECT_EQ(Cursor(), std::make_pair(7, 2)); });
  PushText("1999");
  ReadGets();
  EXPECT_EQ(Text(a), "12/31/1999");
}

TEST_F(ReadGetsTest, ChoiceListsStepWithTheBlankKey) {
  uint8_t prot[4];
  Str(1, 2, prot, "YES", 3);
  PICTURE("@M NO;YES");
  uint8_t size[6];
  Str(1, 3, size, "5.25\"", 5);
  PICTURE("@M 5.25\";3.5\" ;BOTH ");
  std::vector<std::string> shown;
  PushKey(' ');
  PushAction([&] { shown.push_back(headless::TextAt(1, 2, 3)); });
  PushKey('x');  // typed characters are ignored
  PushKey(' ');
  PushAction([&] { shown.push_back(headless::TextAt(1, 2, 3)); });
  PushKey(' ');
  PushKey(13);
  PushKey(' ');
  PushKey(13);
  ReadGets();
  EXPECT_EQ(shown, (std::vector<std::string>{"NO ", "YES"}));
  EXPECT_EQ(Text(prot), "NO ");
  EXPECT_EQ(Text(size), "3.5\" ");
}

// A choice field keeps one of its choices: no deleting or blanking key changes its
// text, whether it comes as a control character or as an extended key.
TEST_F(ReadGetsTest, ChoiceListsTakeNoEditingKeys) {
  constexpr uint8_t kDel = 83;
  const std::vector<std::pair<uint8_t, uint8_t>> keys[] = {
      {{0, kDel}},                         // Del
      {{0, kRight}, {0, kDel}},            // Del inside the text
      {{7, 0}},                            // Ctrl-G
      {{0, kRight}, {0, kRight}, {8, 0}},  // Backspace
      {{25, 0}},                           // Ctrl-Y
      {{20, 0}},                           // Ctrl-T
      {{0, kIns}, {'x', 0}},               // typing in insert mode
  };
  for (const auto& k : keys) {
    SetInsertMode(false);
    uint8_t size[6];
    Str(1, 3, size, "BOTH ", 5);
    PICTURE("@M 5.25\";3.5\" ;BOTH ");
    for (auto [ch, scan] : k) PushKey(ch, scan);
    PushAction([] { EXPECT_EQ(headless::TextAt(1, 3, 5), "BOTH "); });
    PushKey(23);
    ReadGets();
    EXPECT_EQ(GetExitCode(), 0);
    EXPECT_EQ(Text(size), "BOTH ") << int(k.back().first) << "/" << int(k.back().second);
  }
  // The blank key still steps on from where the cursor was moved to.
  uint8_t size[6];
  Str(1, 3, size, "BOTH ", 5);
  PICTURE("@M 5.25\";3.5\" ;BOTH ");
  PushKey(0, kRight);
  PushKey(0, kDel);
  PushKey(' ');
  PushKey(23);
  ReadGets();
  EXPECT_EQ(Text(size), "5.25\"");
}

TEST_F(ReadGetsTest, SkipGetGoesBackwardAfterUp) {
  uint8_t a[4], b[4], c[4];
  std::vector<int> visits;
  auto note = [&] { visits.push_back(CurrentGet()); };
  Str(1, 2, a, "aaa", 3);
  SetWhen(note);
  Str(1, 3, b, "bbb", 3);
  SetWhen([&] {
    note();
    SetSkipGet(true);
  });
  Str(1, 4, c, "ccc", 3);
  SetWhen(note);
  PushKey(13);        // GET 1 -> 2 (skipped) -> 3
  PushExtended(kUp);  // GET 3 -> 2 (skipped, backward) -> 1
  PushKey(23);
  ReadGets();
  EXPECT_EQ(visits, (std::vector<int>{1, 2, 3, 2, 1}));
  EXPECT_EQ(GetExitCode(), 0);
}

TEST_F(ReadGetsTest, SGNextFieldJumpsAndBeyondTheTableRaises212) {
  uint8_t v[5][4];
  std::vector<int> visits;
  for (int i = 0; i < 5; ++i) {
    Str(1, 2 + i, v[i], "...", 3);
    SetWhen([&] { visits.push_back(CurrentGet()); });
  }
  GetAt(1)->valid = [] { SetSGNextField(3); };
  PushKey(13);
  PushKey(23);
  ReadGets();
  EXPECT_EQ(visits, (std::vector<int>{1, 3}));

  for (int i = 0; i < 5; ++i) Str(1, 2 + i, v[i], "...", 3);
  GetAt(1)->valid = [] { SetSGNextField(6); };
  PushKey(13);
  {
    NonFatalErrors nf;
    ReadGets();
    EXPECT_EQ(ErrorCode(), 212);
    EXPECT_EQ(ErrorText(), "SGNextField = 6\r\nValid Range = 1..5 [ReadGets]");
  }
  EXPECT_EQ(SGNextField(), 0);
  EXPECT_EQ(GetCount(), 0);

  // Set before ReadGets, it chooses the first field.
  visits.clear();
  for (int i = 0; i < 5; ++i) {
    Str(1, 2 + i, v[i], "...", 3);
    SetWhen([&] { visits.push_back(CurrentGet()); });
  }
  SetSGNextField(4);
  PushKey(23);
  ReadGets();
  EXPECT_EQ(visits, (std::vector<int>{4}));
}

TEST_F(ReadGetsTest, CtrlRAndCtrlCJumpToFirstAndLast) {
  uint8_t v[3][4];
  std::vector<int> visits;
  for (int i = 0; i < 3; ++i) {
    Str(1, 2 + i, v[i], "...", 3);
    SetWhen([&] { visits.push_back(CurrentGet()); });
  }
  PushKey(3);   // Ctrl-C: last
  PushKey(18);  // Ctrl-R: first
  PushKey(23);
  ReadGets();
  EXPECT_EQ(visits, (std::vector<int>{1, 3, 1}));
}

TEST_F(ReadGetsTest, ValidationProcedureRefusesAndRewrites) {
  uint8_t a[6];
  Str(1, 2, a, "", 5);
  int calls = 0;
  SetValid([&] {
    ++calls;
    if (RTrim(EditBuffer()) != "ok")
      SetValidOK(false);
    else
      EditBuffer() = "OK!";
  });
  PushText("no");
  PushKey(13);
  PushKey(25);  // Ctrl-Y blanks the field (the cursor is back on its first column)
  PushText("ok");
  PushKey(13);
  ReadGets();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Text(a), "OK!  ");  // a short text from the procedure is padded to the field
}

TEST_F(ReadGetsTest, ProceduresEndTheFormWithExitGets) {
  uint8_t a[4], b[4];
  Str(1, 2, a, "aaa", 3);
  Str(1, 3, b, "bbb", 3);
  SetWhen([] { SetExitGets(true); });
  PushKey(13);
  ReadGets();
  EXPECT_EQ(GetExitCode(), -1);
}

// A key procedure that runs a form of its own on the nested level.
TEST_F(ReadGetsTest, NestedFormFromAKeyProcedureLeavesTheOuterFormAlone) {
  uint8_t outer1[7], outer2[4], inner[4];
  Str(1, 2, outer1, "", 6);
  Str(1, 3, outer2, "two", 3);
  SetText(inner, "in.");
  int level_inside = 0;
  std::string outer_edit_after_inner;
  SetKey(kF9, [&] {
    level_inside = GetLevel();
    SayGet(40, 10, "Inner:", GetVar::Text(inner), kGetString, 3);
    ReadGets();  // typed "xyz" below
    outer_edit_after_inner = EditBuffer();
    EditBuffer() = "fromF9";
    SetLastKey(99);
  });
  PushText("q");
  PushExtended(kF9);
  PushText("xyz");
  PushKey(13);  // leaves GET 1 of the outer form
  PushKey(23);
  ReadGets();
  EXPECT_EQ(level_inside, 2);
  EXPECT_EQ(GetLevel(), 1);
  EXPECT_EQ(Text(inner), "xyz");
  EXPECT_EQ(outer_edit_after_inner, "q     ");
  EXPECT_EQ(Text(outer1), "fromF9");
  EXPECT_EQ(Text(outer2), "two");
  EXPECT_EQ(GetExitCode(), 0);
  EXPECT_EQ(headless::TextAt(1, 2, 6), "fromF9");
}

int32_t g_memo_block_in = -1;
std::string g_memo_options;
void FakeEditMemo(int32_t& block, const std::string& options) {
  g_memo_block_in = block;
  g_memo_options = options;
  block = 42;
}

TEST_F(ReadGetsTest, CtrlHomeEditsAMemoThroughTheMemoHook) {
  MemoHooks hooks;
  hooks.EditMemo = FakeEditMemo;
  SetMemoHooks(hooks);
  int32_t memo = 0;
  SayGet(1, 2, "Notes:", GetVar::Memo(memo), kGetMemo, 10);
  PICTURE("SHOW");
  EXPECT_EQ(headless::TextAt(7, 2, 4), "memo");
  PushText("abc");  // typing does nothing in a memo field
  PushExtended(kCtrlHome);
  PushAction([] { EXPECT_EQ(headless::TextAt(7, 2, 4), "MEMO"); });
  PushExtended(kRight);  // Right leaves a memo field
  ReadGets();
  EXPECT_EQ(g_memo_block_in, 0);
  EXPECT_EQ(g_memo_options, "SHOW");
  EXPECT_EQ(memo, 42);
  EXPECT_EQ(GetExitCode(), 0);
  ClearMemoHooks();
}

TEST_F(ReadGetsTest, MouseClickMovesToAnotherFieldAtTheClickedColumn) {
  uint8_t a[6], b[6];
  Str(1, 2, a, "aaaaa", 5);
  Str(11, 4, b, "bbbbb", 5);
  headless::PushClick(13, 4);
  PushText("z");
  PushKey(23);
  ReadGets();
  EXPECT_EQ(Text(b), "bbzbb");
  EXPECT_EQ(Text(a), "aaaaa");
}

TEST_F(ReadGetsTest, RightClickActsAsEscape) {
  EnableEscape();
  uint8_t a[6];
  Str(1, 2, a, "aaaaa", 5);
  headless::PushClick(50, 20, 1);
  ReadGets();
  EXPECT_EQ(GetExitCode(), 2);
}

TEST_F(ReadGetsTest, WideFieldWrapsOverTheNextRow) {
  uint8_t a[101];
  Str(1, 5, a, "", 100);
  PushText(std::string(80, 'a') + "bcd");
  PushAction([] { EXPECT_EQ(Cursor(), std::make_pair(4, 6)); });
  PushKey(23);
  ReadGets();
  EXPECT_EQ(headless::TextAt(1, 6, 3), "bcd");
  EXPECT_EQ(Text(a).substr(78, 6), "aabcd ");
}

// A scrolling field keeps its columns on the screen and edits its whole value; an
// untouched value longer than the columns is stored back whole.
TEST_F(ReadGetsTest, ScrollingFieldShowsItsColumnsAndKeepsTheWholeValue) {
  const std::string value = "abcdefghijklmnopqrstuvwxy";  // 25 characters
  uint8_t a[41];
  Str(11, 2, a, value, 10);
  SetScroll(30);
  EXPECT_EQ(GetAt(1)->EditWidth(), 30);
  EXPECT_EQ(GetAt(1)->ShownWidth(), 10);
  EXPECT_EQ(headless::TextAt(11, 2, 11), "abcdefghij ");  // nothing past its columns
  PushAction([] { EXPECT_EQ(Cursor(), std::make_pair(11, 2)); });
  PushKey(0, kEnd);  // after the last character: the field scrolls to show it
  PushAction([] {
    EXPECT_EQ(Cursor(), std::make_pair(20, 2));
    EXPECT_EQ(headless::TextAt(11, 2, 11), "qrstuvwxy  ");
  });
  PushKey(11);  // Home scrolls back
  PushAction([] {
    EXPECT_EQ(Cursor(), std::make_pair(11, 2));
    EXPECT_EQ(headless::TextAt(11, 2, 10), "abcdefghij");
  });
  PushKey(13);
  ReadGets();
  EXPECT_EQ(GetExitCode(), 0);
  EXPECT_EQ(Text(a), value);  // not cut to the ten columns, not even padded
  EXPECT_EQ(headless::TextAt(11, 2, 11), "abcdefghij ");

  // Typing at the end goes on past the columns, and a click lands on the shown text.
  Str(11, 2, a, value, 10);
  SetScroll(30);
  PushKey(0, kEnd);
  PushText("z!");
  PushAction([] { EXPECT_EQ(headless::TextAt(11, 2, 10), "stuvwxyz! "); });
  headless::PushClick(11, 2, 0);  // the first shown column: position 18
  PushText("S");
  PushKey(13);
  ReadGets();
  EXPECT_EQ(Text(a), "abcdefghijklmnopqrStuvwxyz!   ");

  // Typing through the last of its 30 characters leaves the field.
  Str(11, 2, a, "", 10);
  SetScroll(30);
  PushText(std::string(30, 'k'));
  ReadGets();
  EXPECT_EQ(GetExitCode(), 0);
  EXPECT_EQ(Text(a), std::string(30, 'k'));

  // A length beyond the variable is cut to it; one not above the columns does nothing.
  uint8_t small[13];
  Str(1, 3, small, "", 10);
  SetScroll(200);
  EXPECT_EQ(LastGet()->EditWidth(), 12);
  Str(1, 4, small, "", 10);
  SetScroll(8);
  EXPECT_EQ(LastGet()->scroll_length, 0);
  ClearGets();

  // A function code's template covers the whole length.
  Str(1, 2, a, "", 5);
  PICTURE("@!");
  SetScroll(12);
  PushText("abcdefgh");
  PushKey(13);
  ReadGets();
  EXPECT_EQ(Text(a), "ABCDEFGH    ");
}

TEST_F(ReadGetsTest, PasswordShowsAsterisksAndStoresTheText) {
  uint8_t pw[9];
  Str(1, 2, pw, "", 8);
  GetAt(1)->type = kGetPassword;
  PushText("se cr");
  PushAction([] { EXPECT_EQ(headless::TextAt(1, 2, 8), "** **   "); });
  PushKey(13);
  ReadGets();
  EXPECT_EQ(Text(pw), "se cr   ");
  EXPECT_EQ(headless::TextAt(1, 2, 8), "*****   ");
}

TEST_F(ReadGetsTest, ClearOnTypeBlanksOnTheFirstKeyOnly) {
  uint8_t a[6];
  Str(1, 2, a, "hello", 5);
  SetClearOnType();
  PushText("ab");
  PushKey(13);
  ReadGets();
  EXPECT_EQ(Text(a), "ab   ");
}

TEST_F(ReadGetsTest, DisplayTextIgnoresEditing) {
  uint8_t d[5];
  SetText(d, "info");
  SayGet(1, 2, "", GetVar::Text(d), kGetDisplay);
  PushText("xx");
  PushKey(7);
  PushKey(13);
  ReadGets();
  EXPECT_EQ(Text(d), "info");
}

TEST_F(ReadGetsTest, OversizedValueShowsAsterisksAndIsLeftAlone) {
  int32_t n = 1234567;
  SayGet(1, 2, "", GetVar::Long(n), kGetLong, 5);
  EXPECT_EQ(headless::TextAt(1, 2, 5), "*****");
  PushKey(13);
  ReadGets();
  EXPECT_EQ(n, 1234567);
}

TEST_F(ReadGetsTest, RefusedFieldWithoutEditableColumnsWaitsForAKey) {
  uint16_t w = 5000;  // above the width-3 default range
  SayGet(1, 2, "", GetVar::Word(w), kGetWord, 3);
  PICTURE("----");  // four columns show the value; every one is a literal
  SetRangeMessage(false);
  PushKey(17);  // Ctrl-Q is the way out
  ReadGets();
  EXPECT_EQ(GetExitCode(), 1);
  EXPECT_EQ(w, 5000);
}

TEST_F(ReadGetsTest, ProceduresNestFormsUpToTheSixthLevel) {
  uint8_t vars[kGetLevels][4] = {};
  int deepest = 0;
  std::function<void()> nest = [&] {
    deepest = std::max(deepest, GetLevel());
    SayGet(1, 2 + GetLevel(), "", GetVar::Text(vars[GetLevel() - 1]), kGetString, 3);
    ReadGets();
  };
  SetKey(kF9, nest);
  SayGet(1, 2, "", GetVar::Text(vars[0]), kGetString, 3);
  for (int i = 0; i < kGetLevels; ++i) PushExtended(kF9);
  for (int i = 0; i < kGetLevels; ++i) PushKey(23);
  {
    NonFatalErrors nf;
    ReadGets();
    EXPECT_EQ(ErrorCode(), 220);
    EXPECT_EQ(ErrorText(), "Attempting to nest GETS beyond 6 levels [ReadGets]");
  }
  EXPECT_EQ(deepest, kGetLevels);
  EXPECT_EQ(GetLevel(), 1);
  EXPECT_EQ(GetCount(), 0);
  EXPECT_EQ(GetExitCode(), 0);
  EXPECT_EQ(headless::PendingInput(), 0u);
}

TEST_F(ReadGetsTest, DelimitersShowOnlyWhileTheFormRuns) {
  SetDelimiters("[", "]");
  uint8_t a[4];
  SetText(a, "abc");
  SayGet(1, 2, "Name:", GetVar::Text(a), kGetString);
  std::string during;
  PushAction([&] { during = headless::TextAt(1, 2, 11); });
  PushKey(23);
  ReadGets();
  EXPECT_EQ(during, "Name:[abc] ");
  EXPECT_EQ(headless::TextAt(1, 2, 11), "Name: abc  ");
  EXPECT_EQ(headless::AttrAt(7, 2), NormalColor());

  // With the field colours kept, the fields stay in the enhanced colour.
  KeepFieldColors();
  SayGet(1, 2, "Name:", GetVar::Text(a), kGetString);
  PushKey(23);
  ReadGets();
  EXPECT_EQ(headless::AttrAt(7, 2), EnhancedColor());
}

// Keys typed ahead (a paste) are taken before the field is drawn again: the screen is
// shown at the pause in the input, not for every key, and a key procedure finds the
// field drawn with all the keys before it.
TEST_F(ReadGetsTest, TypedAheadKeysAreDrawnOnceTheyAreTaken) {
  uint8_t a[41];
  Str(1, 2, a, "", 40);
  std::string under_proc;
  SetKey(kF9, [&] { under_proc = headless::TextAt(1, 2, 10); });
  PushText("0123456789");
  PushExtended(kF9);
  PushText("abcdefghijklmnopqrst");
  int before = 0;
  PushAction([&] {
    EXPECT_EQ(headless::TextAt(1, 2, 30), "0123456789abcdefghijklmnopqrst");
    // The first key and the key procedure's call showed the screen; the typing did not.
    EXPECT_LE(headless::PresentCount() - before, 2);
  });
  PushKey(13);
  before = headless::PresentCount();
  ReadGets();
  EXPECT_EQ(under_proc, "0123456789");
  EXPECT_EQ(Text(a), "0123456789abcdefghijklmnopqrst" + std::string(10, ' '));
}

}  // namespace
}  // namespace qv::test
