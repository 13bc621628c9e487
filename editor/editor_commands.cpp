/*
 * Carries out the cursor, typing, line and block commands on the one editor state that Ed()
 * returns. Lines, columns and screen rows count from 1. Movement sets the position and leaves the
 * final clamping to KeepInView, while text changes go through the text_edits helpers, whose
 * refusal ends the command early. Larger commands are built from smaller ones: typing can wrap
 * through NewLine, Backspace ends in DeleteChar, and moving a block is a copy followed by a
 * deletion.
 */
#include "editor/editor_commands.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "editor/editor_state.h"
#include "editor/reformat.h"
#include "editor/text_edits.h"
#include "platform/pc.h"

namespace qv::editor {

namespace {

EditorState& S() {
  return Ed();
}
const std::string& Cur() {
  return S().text.Line(S().line);
}
int Len(int n) {
  return static_cast<int>(S().text.Line(n).size());
}

// Two tones: typing refused.
void Tones() {
  pc::Sound(990, 30);
  pc::Sound(770, 30);
}

// Skips leading blanks, takes one sign and stops at the first character that is not a digit, so
// "12x" gives 12. Without a digit the result is 0, which callers treat as no usable number.
int ParseInt(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  long v = 0;
  bool any = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // The cap is applied after each digit, so a long row of digits cannot overflow: "1234567"
    // stays at 100000.
    v = std::min(v * 10 + (s[i++] - '0'), 100000L);
    any = true;
  }
  if (!any) return 0;
  return static_cast<int>(neg ? -v : v);
}

}  // namespace

bool IsWordChar(uint8_t c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0x81:
    case 0x84:
    case 0x8E:
    case 0x94:
    case 0x99:
    case 0x9A:
    case 0xE1:
      return true;
  }
  return false;
}

void KeepInView() {
  auto& s = S();
  s.line = std::clamp(s.line, 1, s.text.Count());
  s.col = std::clamp(s.col, 1, kMaxLineLength);
  const int h = std::max(1, s.TextHeight()), w = std::max(1, s.TextWidth());
  s.row = std::clamp(s.row, 1, h);
  if (s.line - s.row < 0) s.row = s.line;
  if (s.first_col < 1) s.first_col = 1;
  if (s.col < s.first_col) s.first_col = s.col;
  // Scrolls just far enough to put the cursor in the last shown column: column 100 in a width of
  // 78 gives first_col 23.
  if (s.col > s.first_col + w - 1) s.first_col = s.col - w + 1;
}

// ---- movement ----

void CursorLeft() {
  if (S().col > 1) --S().col;
  KeepInView();
}

// The column may run past the end of the text; TypeChar fills the gap with blanks when something
// is typed there.
void CursorRight() {
  if (S().col < kMaxLineLength) ++S().col;
  KeepInView();
}

void CursorUp() {
  auto& s = S();
  if (s.line <= 1) return;
  --s.line;
  if (s.row > 1) --s.row;
  KeepInView();
}

void CursorDown() {
  auto& s = S();
  if (s.line >= s.text.Count()) return;
  ++s.line;
  if (s.row < s.TextHeight()) ++s.row;
  KeepInView();
}

void StartOfLine() {
  S().col = 1;
  S().first_col = 1;
  KeepInView();
}

void EndOfLine() {
  const std::string& l = Cur();
  int c = static_cast<int>(l.size()) + 1;
  // A soft return occupies the last character of the line, so the cursor stops on it instead of
  // behind it, and typed text lands before the mark.
  if (HasSoftReturn(l)) c = static_cast<int>(l.size());
  S().col = std::min(c, kMaxLineLength - 1);
  KeepInView();
}

void WordRight() {
  auto& s = S();
  const std::string& l = Cur();
  const int len = static_cast<int>(l.size());
  if (s.col >= len) {
    if (s.line < s.text.Count()) {
      CursorDown();
      StartOfLine();
    }
    return;
  }
  const int limit = s.wrap ? std::min(s.wrap_width, len + 1) : len + 1;
  // Columns past the text read as blank, so the first scan ends there at the latest. In "ab cd"
  // the two scans take column 1 to 3 and then to 4.
  auto ch = [&](int c) { return c <= len ? l[c - 1] : ' '; };
  while (s.col < limit && ch(s.col) != ' ') ++s.col;
  while (s.col < limit && ch(s.col) == ' ') ++s.col;
  KeepInView();
}

void WordLeft() {
  auto& s = S();
  const int len = Len(s.line);
  if (s.col > len + 1 || (s.col > 1 && s.col == len + 1 && len == 0)) {
    EndOfLine();
    CursorLeft();
    return;
  }
  if (s.col == 1) {
    if (s.line == 1) return;
    CursorUp();
    EndOfLine();
    CursorLeft();
    return;
  }
  const std::string& l = Cur();
  auto blank = [&](int c) { return c > static_cast<int>(l.size()) || l[c - 1] == ' '; };
  // Three scans to the left: out of the current word, over the blanks, through the word before.
  // From column 8 of "ab cd ef" they stop on the blank in column 3, and the step back right gives
  // 4. A cursor inside a word thus reaches the previous word, not the start of its own.
  int p = s.col;
  while (p > 1 && !blank(p)) --p;
  while (p > 1 && blank(p)) --p;
  while (p > 1 && !blank(p)) --p;
  if (blank(p)) ++p;
  s.col = p;
  KeepInView();
}

void PageUp() {
  auto& s = S();
  const int h = s.TextHeight();
  if (s.line - h > s.row) {
    s.line -= h;
  } else {
    s.line = 1;
    s.col = 1;
    s.row = 1;
  }
  KeepInView();
}

void PageDown() {
  auto& s = S();
  const int h = s.TextHeight(), count = s.text.Count();
  if (s.line >= count) return;
  // The left side is the last line now in the window. While text remains below it, the cursor
  // moves a full height and keeps its row.
  if (s.line + h - s.row < count) {
    s.line = std::min(s.line + h, count);
  } else {
    const int old = s.line;
    s.line = count;
    s.row = count <= h ? count : count - old + 1;
  }
  KeepInView();
}

void TopOfText() {
  S().line = 1;
  S().col = 1;
  S().row = 1;
  KeepInView();
}

void EndOfText() {
  auto& s = S();
  const int h = s.TextHeight(), count = s.text.Count();
  s.line = count;
  if (count <= h) {
    s.row = count;
  } else {
    // The row is what remains after whole pages: 45 lines in a height of 20 give row 5. An exact
    // multiple leaves 0, which is not a row, hence the next line.
    s.row = count - h * (count / h);
    if (s.row == 0) s.row = 1;
  }
  KeepInView();
}

void GoToLine() {
  auto& s = S();
  std::string answer = s.goto_answer;
  // The result needs no check: Esc empties the answer, which parses as 0 and leaves the cursor
  // where it is.
  Dialogs().Prompt("Go to Line:", answer);
  if (answer.size() > 7) answer.resize(7);
  s.goto_answer = answer;
  int n = ParseInt(answer);
  if (n <= 0) return;
  s.line = std::min(n, s.text.Count());
  s.row = 1;
  KeepInView();
}

// ---- typing ----

void TypeChar(uint8_t c) {
  auto& s = S();
  Changed();
  if (c == 127) {
    Backspace();
    return;
  }
  std::string l = Cur();
  if (s.col > kMaxLineLength - 1 || l.size() >= kMaxLineLength) {
    Tones();
    return;
  }
  s.emptied = false;
  const bool soft = HasSoftReturn(l);
  // The soft return is taken off during the edit and put back after trimming, so it remains the
  // last character.
  if (soft) l.pop_back();
  l = PadTo(l, s.col - 1);
  const int at = s.col;
  if (s.insert || at > static_cast<int>(l.size())) {
    l.insert(l.begin() + (at - 1), static_cast<char>(c));
  } else {
    l[at - 1] = static_cast<char>(c);
  }
  l = RTrim(l);
  if (soft) l.push_back(kSoftReturn);
  if (!StoreLine(s.line, l)) return;
  // Only inserting shifts the block marks. A character typed at the begin column joins the block:
  // with marks 5 and 9, typing at 5 leaves the begin and moves the end to 10. An end of kEndOfLine
  // is not a real column and stays.
  if (s.insert) {
    auto& b = s.block;
    if (b.begin.line == s.line && at < b.begin.col) ++b.begin.col;
    if (b.end.line == s.line && at <= b.end.col && b.end.col != kEndOfLine) ++b.end.col;
  }
  ++s.col;
  KeepInView();
  if (!s.wrap || s.col < s.wrap_width) return;
  const std::string& now = Cur();
  auto blank_before = [&](int p) {
    return p - 1 > static_cast<int>(now.size()) || now[p - 2] == ' ';
  };
  // Walks back to the start of the word being typed; p is 1 when no blank precedes it, and the
  // line is then split at the cursor. With wrap width 10, completing "aaa bbbbb" puts the cursor
  // at 10 and p at 5, so "bbbbb" goes down.
  int p = s.col;
  while (p > 1 && !blank_before(p)) --p;
  if (p == 1) {
    NewLine();
    return;
  }
  const int typed = s.col - p;
  s.col = p;
  NewLine();
  // Counts steps from where NewLine left the cursor, since the new line may have been indented.
  for (int i = 0; i < typed; ++i) CursorRight();
}

void NewLine() {
  auto& s = S();
  auto& t = s.text;
  if (s.line >= t.LineLimit()) {
    ReportLineLimit();
    return;
  }
  // In overwrite mode nothing is split: the cursor goes to the next line, and an empty one is
  // added only after the last.
  if (!s.insert) {
    if (s.line == t.Count() && !InsertLines(s.line, {""})) return;
    Changed();
    CursorDown();
    StartOfLine();
    return;
  }
  if (!SplitLine(s.line, s.col)) return;
  Changed();
  CursorDown();
  StartOfLine();
  const std::string& above = t.Line(s.line - 1);
  const size_t first = above.find_first_not_of(' ');
  // Copies the indent of the line above: four leading blanks put the cursor in column 5. A line
  // whose first non-blank is also its last character passes on no indent.
  if (first != std::string::npos && first + 1 < above.size() && first > 0) {
    if (InsertChars(s.line, 1, std::string(first, ' '))) s.col = static_cast<int>(first) + 1;
  }
  KeepInView();
}

void SplitStay() {
  const int before = S().text.Count();
  NewLine();
  // An unchanged count in insert mode means the split was refused and the cursor never moved down,
  // so stepping up would be wrong.
  if (S().text.Count() == before && S().insert) return;
  CursorUp();
  EndOfLine();
}

// Inserts blanks up to the next word start of the line above. Under "ab cde" from column 1 that is
// three blanks and column 4; without a next word the target is the last character above.
void Tab() {
  auto& s = S();
  if (s.line == 1) return;
  const std::string above = s.text.Line(s.line - 1);
  const int alen = static_cast<int>(above.size());
  if (s.col > alen) return;
  int p = s.col;
  while (p <= alen && above[p - 1] != ' ') ++p;
  while (p <= alen && above[p - 1] == ' ') ++p;
  if (p > alen) p = alen;
  const int n = p - s.col;
  if (n <= 0) return;
  const int room = kMaxLineLength - 1 - static_cast<int>(PadTo(Cur(), s.col - 1).size());
  if (room < n) return;
  if (!InsertChars(s.line, s.col, std::string(n, ' '))) return;
  Changed();
  s.col = p;
  KeepInView();
}

void DeleteChar() {
  auto& s = S();
  auto& t = s.text;
  const std::string& l = Cur();
  const int len = static_cast<int>(l.size());
  // The soft return counts as the line end, so deleting on it joins the next line.
  const bool on_soft = HasSoftReturn(l) && s.col == len;
  if (s.line < t.Count() && (s.col > len || on_soft)) {
    if (JoinNext(s.line, static_cast<size_t>(s.col))) Changed();
    return;
  }
  if (s.col > len || on_soft) return;
  if (!DeleteChars(s.line, s.col, 1)) return;
  Changed();
  RecomputeBlock();
  if (t.Count() == 1 && Cur().empty()) s.emptied = true;
}

void Backspace() {
  auto& s = S();
  if (s.col == 1) {
    if (s.line == 1) return;
    CursorUp();
    EndOfLine();
    DeleteChar();
    return;
  }
  const int len = Len(s.line);
  CursorLeft();
  // Beyond the end of the line Backspace only moves: it never pulls up the next line.
  if (s.col > len) return;
  DeleteChar();
}

void DeleteWord() {
  auto& s = S();
  const std::string l = Cur();
  const int len = static_cast<int>(l.size());
  if (len == 0) {
    DeleteLine();
    return;
  }
  if (s.col > len) {
    DeleteChar();
    return;
  }
  int e = s.col;
  if (l[s.col - 1] == ' ') {
    while (e <= len && l[e - 1] == ' ') ++e;
  } else {
    // The character at the cursor goes whatever it is, followed by the word characters after it:
    // on the "-" of "foo-bar" this removes "-bar".
    ++e;
    while (e <= len && IsWordChar(static_cast<uint8_t>(l[e - 1]))) ++e;
  }
  if (!DeleteChars(s.line, s.col, e - s.col)) return;
  Changed();
  RecomputeBlock();
}

void DeleteLine() {
  auto& s = S();
  auto& t = s.text;
  // The last line is emptied, not removed, so the text keeps at least one line.
  if (s.line == t.Count()) {
    if (!StoreLine(s.line, "")) return;
    if (t.Count() == 1) s.emptied = true;
  } else {
    RemoveLine(s.line);
  }
  Changed();
  RecomputeBlock();
  s.col = 1;
  s.first_col = 1;
  KeepInView();
}

void ToggleInsert() {
  S().insert = !S().insert;
}

void ToggleWrap() {
  S().wrap = !S().wrap;
}

void WrapWidth() {
  auto& s = S();
  for (;;) {
    std::string answer = std::to_string(s.wrap_width);
    if (!Dialogs().Prompt("Word Wrap Width (0=Window Width):", answer)) return;
    if (answer.size() > 3) answer.resize(3);
    int w = ParseInt(answer);
    if (w == 0) w = s.TextWidth();
    if (w >= 2 && w <= 128) {
      s.wrap_width = w;
      break;
    }
  }
  if (s.wrap) Reformat(s.wrap_width, false);
}

void DeleteAllText() {
  auto& s = S();
  if (Dialogs().Message("Do you really want to delete all text?", "BUTTONS=Yes No") != 'Y') return;
  ClearBlock();
  s.text.Clear();
  s.line = s.col = s.row = s.first_col = 1;
  Changed();
  s.emptied = true;
}

// ---- the marked block ----

void MarkBegin() {
  auto& b = S().block;
  b.begin = {S().line, S().col};
  RecomputeBlock();
}

void MarkEnd() {
  auto& s = S();
  auto& b = s.block;
  if (s.col == 1 && s.line > 1) {
    b.end = {s.line - 1, kEndOfLine};
    b.end_inside_line = false;
  } else {
    b.end = {s.line, s.col};
    b.end_inside_line = true;
  }
  RecomputeBlock();
}

void Unmark() {
  ClearBlock();
}

void GoToBlockBegin() {
  if (!S().block.marked) return;
  S().line = S().block.begin.line;
  S().col = S().block.begin.col;
  KeepInView();
}

void GoToBlockEnd() {
  if (!S().block.marked) return;
  S().line = S().block.end.line;
  S().col = std::min(S().block.end.col, kMaxLineLength - 1);
  KeepInView();
}

namespace {

// Copies the block to the cursor; the marks move to the copy. False when refused.
bool CopyToCursor() {
  auto& s = S();
  auto& b = s.block;
  if (!b.marked) return false;
  if (s.line >= b.begin.line && s.line <= b.end.line && s.col > b.begin.col && s.col < b.end.col)
    return false;
  std::vector<std::string> pieces = BlockPieces();
  size_t chars = 0;
  for (const auto& p : pieces) chars += p.size() + 2;
  TextPos at{s.line, s.col};
  if (pieces.size() > 1) {
    // The extra line is needed when the cursor is on a block line below the first. Three pieces
    // add two lines, or three with the extra one, and the limit is checked before anything is
    // inserted.
    const int extra = s.line > b.begin.line && s.line <= b.end.line ? 1 : 0;
    if (s.text.Count() + static_cast<int>(pieces.size()) - 1 + extra > s.text.LineLimit() ||
        s.text.FreeMemory() <= chars + 3000) {
      Dialogs().Message("Block too long.", "\x03");
      return false;
    }
    if (extra) {
      // On a block line after the begin line the copy goes after the block's end line.
      if (!InsertLines(b.end.line, {""})) return false;
      at = {b.end.line + 1, 1};
    }
  }
  TextPos end;
  if (!InsertPieces(at, pieces, &end)) return false;
  b.begin = at;
  // When a whole-line block ends in an empty piece, the insertion stops at the start of the line
  // after the copy, so the end mark goes back to the line before.
  b.end = b.end.col == kEndOfLine && pieces.size() > 1 && pieces.back().empty()
              ? TextPos{end.line - 1, kEndOfLine}
              : end;
  RecomputeBlock();
  Changed();
  return true;
}

}  // namespace

void CopyBlock() {
  if (!S().insert) return;
  if (CopyToCursor()) KeepInView();
}

// The original's ends are tracked before the copy, which shifts the text and moves the marks to
// the copy. The copy's ends are tracked in turn while the original is deleted, then become the
// marks. Whether the end was kEndOfLine must be noted first, because copying overwrites it.
void MoveBlock() {
  auto& s = S();
  if (!s.insert || !s.block.marked) return;
  TrackedPos old_begin(s.block.begin), old_end(s.block.end, true);
  const bool eol = s.block.end.col == kEndOfLine;
  if (!CopyToCursor()) return;
  TrackedPos copy_begin(s.block.begin), copy_end(s.block.end, true);
  s.block = MarkedBlock{};
  TextPos to = old_end.pos;
  if (eol) to.col = kEndOfLine;
  DeleteRange(old_begin.pos, to);
  s.block.begin = copy_begin.pos;
  s.block.end = copy_end.pos;
  RecomputeBlock();
  s.line = s.block.begin.line;
  s.col = s.block.begin.col;
  KeepInView();
}

void DeleteBlock() {
  auto& s = S();
  auto& b = s.block;
  if (!b.marked) return;
  const TextPos from = b.begin, to = b.end;
  // The marks are cleared for the deletion and put back from the saved ends if it is refused.
  b = MarkedBlock{};
  if (!DeleteRange(from, to)) {
    b.begin = from;
    b.end = to;
    RecomputeBlock();
    return;
  }
  Changed();
  s.line = std::min(from.line, s.text.Count());
  s.col = from.col;
  KeepInView();
}

// ---- ending ----

void Done() {
  S().modified = false;
  S().end = true;
}

void Quit() {
  auto& s = S();
  if (s.modified && Dialogs().Message("Abandon changes to memo?", "BUTTONS=Yes No") != 'Y') return;
  s.end = true;
}

}  // namespace qv::editor
