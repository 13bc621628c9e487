/*
 * Finds text, and optionally replaces it, from the cursor or through the whole text. Find and
 * FindReplace collect the search text and options with Ask and store them in the editor state;
 * RepeatFind skips the questions and uses what is stored there. All three end in Run, which walks
 * the lines, lets Occurrence look inside each one, shows every match in the window and edits the
 * line if a replacement is wanted.
 */
#include "editor/find_replace.h"

#include <algorithm>

#include "editor/editor_commands.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/text_edits.h"
#include "platform/pc.h"
#include "screen/text_helpers.h"

namespace qv::editor {

namespace {

struct FindOptions {
  bool back = false, count = false, global = false, no_ask = false, upper = false, words = false;
  int limit = 1;
};

// Expects upper-case text, which Ask provides; other characters are ignored.
FindOptions ParseOptions(const std::string& text) {
  FindOptions o;
  // -1 means no digit was seen, which keeps an explicit 0 apart from no number at all.
  long digits = -1;
  for (char ch : text) {
    switch (ch) {
      case 'B':
        o.back = true;
        break;
      case 'C':
        o.count = true;
        break;
      case 'G':
        o.global = true;
        break;
      case 'N':
        o.no_ask = true;
        break;
      case 'U':
        o.upper = true;
        break;
      case 'W':
        o.words = true;
        break;
      default:
        // Digits are joined even with letters between them, so 1G2 gives 12, and the value is
        // capped at 32767.
        if (ch >= '0' && ch <= '9')
          digits = std::min(32767L, std::max(0L, digits) * 10 + (ch - '0'));
    }
  }
  // A number wins over G. With neither, the search stops at the first match.
  o.limit = digits >= 0 ? static_cast<int>(digits) : (o.global ? 32767 : 1);
  return o;
}

// First occurrence of `what` in line text `l` starting at index `from` that passes the
// whole-word test; npos when none.
size_t Occurrence(const std::string& l, const std::string& what, size_t from,
                  const FindOptions& o) {
  // An empty search text would match everywhere; this can happen when RepeatFind runs before any
  // search.
  if (what.empty()) return std::string::npos;
  const std::string hay = o.upper ? UpperText(l) : l;
  const std::string needle = o.upper ? UpperText(what) : what;
  // A rejected match moves the search on by one character only. Whole-word "cat" in "concat cat"
  // fails at index 3, because a letter stands before it, and succeeds at index 7.
  for (size_t p = hay.find(needle, from); p != std::string::npos; p = hay.find(needle, p + 1)) {
    if (!o.words) return p;
    const size_t e = p + needle.size();
    const bool left_ok = p == 0 || IsSeparator(static_cast<uint8_t>(l[p - 1]));
    const bool right_ok = e >= l.size() || IsSeparator(static_cast<uint8_t>(l[e]));
    if (left_ok && right_ok) return p;
  }
  return std::string::npos;
}

// The replace question on the status row; Y, N or Q (Esc counts as Q).
char AskReplace(int line) {
  auto& s = Ed();
  std::string q = "\"" + s.find_text + "\" found on line " + std::to_string(line);
  const int keep = std::max(0, s.TextWidth() - 13);
  if (static_cast<int>(q.size()) > keep) q.resize(keep);
  q += " Replace [Y/N/Q] ? ";
  // Without a status line the question covers the first text row.
  const int row = s.status_line ? s.win.text_top - 1 : s.win.text_top;
  WriteCells(s.win.text_left, row, PadTo(q, s.TextWidth()).substr(0, s.TextWidth()),
             s.Attr(kPairBlock));
  const int qcol = std::min(s.win.text_right, s.win.text_left + static_cast<int>(q.size()));
  bool at_text = true;
  uint32_t since = pc::Ticks();
  for (;;) {
    // The cursor alternates between the match and the end of the question, so the user can see
    // both places.
    if (at_text)
      PlaceCursor();
    else
      pc::SetCursorPos(qcol - 1, row - 1);
    if (pc::KeyWaiting()) {
      const pc::Key k = pc::ReadKey();
      const uint8_t c = UpCaseChar(k.ch);
      if (k.ch == 27 || c == 'Q') return 'Q';
      if (c == 'Y' || c == 'N') return static_cast<char>(c);
      continue;
    }
    if (pc::Ticks() - since >= 5) {  // about 270 ms
      at_text = !at_text;
      since = pc::Ticks();
    }
    pc::Idle();
  }
}

void Run(bool replace, bool prompted) {
  auto& s = Ed();
  const FindOptions o = ParseOptions(s.find_options);
  const std::string what = s.find_text;
  int n = s.line;
  size_t from = 0;
  // Only a newly entered search with G covers the whole text; otherwise it starts at the cursor.
  if (prompted && o.global) {
    n = o.back ? s.text.Count() : 1;
  } else if (s.col > 1) {
    from = static_cast<size_t>(s.col);  // matches starting after the cursor column
    s.col = 1;
  }
  int counted = 0;
  bool stop = false;
  // Keeps DrawText from writing the status line while the search moves the cursor about.
  s.suppress = true;
  while (!stop && counted < o.limit && n >= 1 && n <= s.text.Count()) {
    size_t p = Occurrence(s.text.Line(n), what, from, o);
    if (p == std::string::npos) {
      // B changes only the order in which lines are visited; inside a line matches are taken from
      // left to right.
      n += o.back ? -1 : 1;
      from = 0;
      continue;
    }
    // A match counts towards the limit even if the user then declines to replace it.
    ++counted;
    s.line = n;
    s.col = static_cast<int>(p) + 1;
    s.row = n <= s.TextHeight() ? n : std::max(1, s.TextHeight() - 2);
    KeepInView();
    DrawText();
    from = p + what.size();
    if (!replace) continue;
    char answer = o.no_ask ? 'Y' : AskReplace(n);
    if (answer == 'Q') {
      stop = true;
    } else if (answer == 'Y') {
      const std::string& l = s.text.Line(n);
      // Both lengths are worked out before the line is edited. Replacing 3 characters by 5 in a
      // line of 20 gives 17 and 22, and the larger must fit in memory.
      const size_t shorter = l.size() - what.size();
      const size_t longer = shorter + s.replace_text.size();
      // Both steps are sure of their memory before the first: the found text never
      // goes without its replacement.
      if (longer <= kMaxLineLength && s.text.CanStore(std::max(shorter, longer)) &&
          DeleteChars(n, static_cast<int>(p) + 1, static_cast<int>(what.size())) &&
          InsertChars(n, static_cast<int>(p) + 1, s.replace_text)) {
        Changed();
        // Continues behind the new text, so replacing "a" with "aa" does not find its own result
        // again.
        from = p + s.replace_text.size();
      }
    }
  }
  s.suppress = false;
  if (counted == 0) {
    Dialogs().Message("\"" + what + "\" not found.", "\x03");
  } else if (o.count) {
    const std::string times = std::to_string(counted) + (counted == 1 ? " time." : " times.");
    if (replace)
      Dialogs().Message("Replacing completed.;\"" + what + "\" replaced with \"" + s.replace_text +
                            "\" " + times + ";CENTERTEXT",
                        "\x03");
    else
      Dialogs().Message("Search completed.;\"" + what + "\" found " + times + ";CENTERTEXT",
                        "\x03");
  }
}

std::string Cut79(std::string s) {
  if (s.size() > 79) s.resize(79);
  return s;
}

bool Ask(bool replace) {
  auto& s = Ed();
  std::string f = s.find_text;
  Dialogs().Prompt("Find:", f);
  f = Cut79(f);
  // An empty search text cancels before any stored setting is changed.
  if (f.empty()) return false;
  s.find_text = f;
  if (replace) {
    std::string r = s.replace_text;
    Dialogs().Prompt("Replace with:", r);
    s.replace_text = Cut79(r);
  }
  std::string opt = s.find_options;
  Dialogs().Prompt("Options (BCGNUW):", opt);
  s.find_options = UpperText(Cut79(opt));
  // Tells RepeatFind whether to search only or to replace as well.
  s.last_find = replace ? FindKind::kReplace : FindKind::kFind;
  return true;
}

}  // namespace

std::string UpperText(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(UpCaseChar(static_cast<uint8_t>(c)));
  return u;
}

// Letters, digits, the underscore and bytes from 0x80 up are not separators, so they count as
// parts of a word.
bool IsSeparator(uint8_t c) {
  return c <= 0x20 || (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
         (c >= 0x5B && c <= 0x5E) || c == 0x60 || (c >= 0x7B && c <= 0x7F);
}

void Find() {
  if (Ask(false)) Run(false, true);
}

void FindReplace() {
  if (Ed().ViewOnly()) return;
  if (Ask(true)) Run(true, true);
}

void RepeatFind() {
  auto& s = Ed();
  const bool replace = s.last_find == FindKind::kReplace;
  if (replace && s.ViewOnly()) return;
  // Not prompted, so even with G the search goes on from the cursor instead of starting over.
  Run(replace, false);
}

}  // namespace qv::editor
