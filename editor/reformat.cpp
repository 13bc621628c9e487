#include "editor/reformat.h"

#include <algorithm>
#include <string>

#include "editor/editor_commands.h"
#include "editor/editor_state.h"
#include "editor/text_edits.h"
#include "platform/pc.h"

namespace qv::editor {

namespace {

bool BlankLine(int n) {
  const auto& s = Ed();
  return !s.text.HasEntry(n) || IsBlank(s.text.Line(n)) || (s.block.marked && n > s.block.end.line);
}

// The last column (from 1) at or before `width` where a word ends, 0 when none.
int LastWordEnd(const std::string& t, int width) {
  const int len = static_cast<int>(t.size());
  for (int c = std::min(width, len); c >= 1; --c)
    if (t[c - 1] != ' ' && (c == len || t[c] == ' ')) return c;
  return 0;
}

// Deletes the blanks at the start of line n from column col on.
void DropBlanksAt(int n, int col) {
  const std::string& l = Ed().text.Line(n);
  int e = col;
  while (e <= static_cast<int>(l.size()) && l[e - 1] == ' ') ++e;
  if (e > col) DeleteChars(n, col, e - col);
}

}  // namespace

void Reformat(int width, bool whole) {
  auto& s = Ed();
  if (s.ViewOnly() || !s.wrap || width < 1) return;
  if (!whole && BlankLine(s.line)) {
    CursorDown();
    s.col = 1;
    KeepInView();
    return;
  }
  s.suppress = true;
  const int remembered = s.line;
  const int remembered_row = s.row;
  bool note = false;
  if (whole) {
    s.line = s.row = s.col = 1;
    if (s.text.Count() > 100) {
      Dialogs().Message("Reformatting Text", std::string(1, '\0'));
      note = true;
    }
  }
  const bool saved_insert = s.insert;
  s.wrap = false;
  s.insert = true;
  bool changed = false;
  int n = s.line;
  bool first = true;
  while (n <= s.text.Count()) {
    if (!first && pc::KeyWaiting()) {
      pc::ReadKey();
      if (Dialogs().Message("Stop reformatting?", "BUTTONS=Yes No") != 'N') break;
    }
    first = false;
    const int count = s.text.Count();
    const std::string line = s.text.Line(n);
    if (BlankLine(n)) {
      if (!whole || n == count) break;
      ++n;
      continue;
    }
    std::string t = RTrim(line);
    if (!t.empty() && t.back() == kSoftReturn) t = RTrim(t.substr(0, t.size() - 1));
    const int len = static_cast<int>(t.size());
    if (len >= width && t.find(' ') == std::string::npos) {
      // One word filling the line: it cannot be broken.
      if (n == count) break;
      ++n;
      continue;
    }
    if (t != line) {
      if (!StoreLine(n, t)) break;
      changed = true;
    }
    if (len <= width) {
      const int next = n + 1;
      if (next < count && !BlankLine(next) &&
          len + static_cast<int>(s.text.Line(next).size()) < 256 && JoinNext(n, len + 1)) {
        DropBlanksAt(n, len + 2);
        changed = true;
        continue;
      }
      if (n == count) break;
      ++n;
      if (!whole && BlankLine(n)) break;
      continue;
    }
    const size_t first_blank = t.find(' ');
    if (first_blank != std::string::npos && static_cast<int>(first_blank) + 1 <= width) {
      const int p = LastWordEnd(t, width);
      if (p > 1) {
        if (!SplitLine(n, p + 1)) break;
        DropBlanksAt(n + 1, 1);
        changed = true;
        ++n;
        continue;
      }
      if (!whole) {
        Dialogs().Message(kLineTooLong, "\x03");
        break;
      }
    } else if (!whole) {
      break;
    }
    // Whole text: a line whose first word passes the width goes over unbroken.
    if (n == count) break;
    ++n;
  }
  if (note) Dialogs().CloseMessage();
  s.insert = saved_insert;
  s.wrap = true;
  s.suppress = false;
  if (changed) Changed();
  // The view stays where it was: the paragraph's first line (or, for the whole text,
  // the cursor's line) keeps its row, and the cursor goes down with the paragraph's
  // lines as far as the window reaches; a longer paragraph scrolls just enough to show
  // the cursor on the last row.
  s.line = std::min(whole ? remembered : n, s.text.Count());
  s.row = whole ? remembered_row : remembered_row + (s.line - remembered);
  s.row = std::min(s.row, s.TextHeight());
  s.col = 1;
  s.first_col = 1;
  KeepInView();
}

}  // namespace qv::editor
