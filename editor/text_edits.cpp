/*
 * Builds the editing steps on the text buffer in a fixed order: work out the new lines, have the
 * buffer accept them, then move the positions through ForEachPos. A step the buffer refuses
 * returns before any position moves, so marks and text stay in agreement. The steps set neither
 * the modified flag nor block.marked; Changed and RecomputeBlock do that and are called
 * separately.
 */
#include "editor/text_edits.h"

#include <algorithm>
#include <functional>

namespace qv::editor {

const char* const kLineTooLong = " Line too long... Only 254 Characters possible.";

namespace {

// Holds plain pointers to positions owned elsewhere. The list is created on first use, so it
// exists before the first TrackedPos registers.
std::vector<TrackedPos*>& Extras() {
  static std::vector<TrackedPos*> extras;
  return extras;
}

// Calls fn for every live position with its gravity (true = end).
void ForEachPos(const std::function<void(TextPos&, bool)>& fn) {
  auto& b = Ed().block;
  if (b.begin.Set()) fn(b.begin, false);
  if (b.end.Set()) fn(b.end, true);
  for (TrackedPos* t : Extras())
    if (t->pos.Set()) fn(t->pos, t->end_gravity);
}

void MemoryMessage() {
  Dialogs().Message("Insufficient memory to store the line.;The line is kept as it was.", "\x03");
}

}  // namespace

// The object's own address is registered, which is why copying is deleted; the destructor must
// take it out again or ForEachPos would write to a dead object.
TrackedPos::TrackedPos(TextPos p, bool end) : pos(p), end_gravity(end) {
  Extras().push_back(this);
}
TrackedPos::~TrackedPos() {
  std::erase(Extras(), this);
}

bool IsBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

std::string PadTo(const std::string& s, size_t n) {
  return s.size() >= n ? s : s + std::string(n - s.size(), ' ');
}

// With word wrap off, a trailing kSoftReturn byte counts as ordinary text here.
bool HasSoftReturn(const std::string& s) {
  return Ed().wrap && !s.empty() && s.back() == kSoftReturn;
}

void Changed() {
  Ed().modified = true;
  Ed().untouched = false;
}

void ReportLineLimit() {
  Dialogs().Message(LineLimitMessage(), "\x03");
}

bool StoreLine(int n, const std::string& s) {
  if (Ed().text.Store(n, s)) return true;
  MemoryMessage();
  return false;
}

bool InsertChars(int n, int col, const std::string& chars) {
  std::string s = PadTo(Ed().text.Line(n), col - 1);
  // Tested before storing because the buffer would otherwise cut the line to 255 characters and
  // still report success. No message is shown for this refusal.
  if (s.size() + chars.size() > kMaxLineLength) return false;
  s.insert(col - 1, chars);
  if (!StoreLine(n, s)) return false;
  const int k = static_cast<int>(chars.size());
  ForEachPos([&](TextPos& p, bool end) {
    if (p.line != n || p.col == kEndOfLine) return;
    // Three characters inserted at column 5: a begin mark at 5 stays, an end mark at 5 moves to 8,
    // and marks further right move by 3 either way.
    if (end ? col <= p.col : col < p.col) p.col += k;
  });
  return true;
}

bool DeleteChars(int n, int col, int count) {
  std::string s = Ed().text.Line(n);
  // Having nothing to delete counts as success, so false means only that the store failed.
  if (col > static_cast<int>(s.size()) || count <= 0) return true;
  count = std::min<int>(count, static_cast<int>(s.size()) - (col - 1));
  s.erase(col - 1, count);
  if (!StoreLine(n, s)) return false;
  ForEachPos([&](TextPos& p, bool) {
    // Deleting 3 characters at column 3 takes a mark at 8 to 5; one at 4 was inside the deleted
    // text and lands on 3.
    if (p.line == n && p.col != kEndOfLine && p.col > col) p.col = std::max(col, p.col - count);
  });
  return true;
}

bool SplitLine(int n, int col) {
  auto& t = Ed().text;
  // Tested first, so that a refusal by InsertAfter further down can be reported as lack of memory.
  if (t.Count() >= t.LineLimit()) {
    ReportLineLimit();
    return false;
  }
  const std::string s = t.Line(n);
  const std::string head = s.substr(0, std::min<size_t>(s.size(), col - 1));
  const std::string rest = col - 1 < static_cast<int>(s.size()) ? s.substr(col - 1) : "";
  // Blanks before the split point are dropped from the kept line, but marks standing in them keep
  // their columns.
  const std::string kept = RTrim(head);
  if (!t.CanStoreAll({kept.size(), rest.size()}) || !t.InsertAfter(n, rest)) {
    MemoryMessage();
    return false;
  }
  // Cannot fail: CanStoreAll found room for both parts together, and the insert has used only the
  // share of rest.
  t.Store(n, kept);
  // For a split at column 5, a begin mark at 5 goes to column 1 of the new line, while an end mark
  // at 5 stays behind. At kEndOfLine it is the end mark that follows the text down and the begin
  // mark that stays.
  ForEachPos([&](TextPos& p, bool end) {
    if (p.line > n) {
      ++p.line;
    } else if (p.line == n) {
      if (p.col == kEndOfLine) {
        if (end) ++p.line;
      } else if (end ? p.col > col : p.col >= col) {
        p.line = n + 1;
        p.col = p.col - col + 1;
      }
    }
  });
  return true;
}

bool JoinNext(int n, size_t pad_to) {
  auto& t = Ed().text;
  if (n >= t.Count()) return false;
  std::string s = t.Line(n);
  // The mark is dropped whatever the wrap setting, since it would otherwise end up in the middle
  // of the joined line.
  if (!s.empty() && s.back() == kSoftReturn) s.pop_back();
  s = PadTo(s, pad_to);
  const std::string next = t.Line(n + 1);
  // Joined lines may hold 254 characters, one less than the buffer takes. This refusal, like the
  // one for a missing next line, shows no message.
  if (s.size() + next.size() > kMaxLineLength - 1) return false;
  // The joined line is stored before the next one is removed, so a failed store loses nothing.
  if (!StoreLine(n, s + next)) return false;
  t.Remove(n + 1);
  // Measured after padding: if line n is "ab" padded to 4, a mark at column 3 of the next line
  // lands on column 7.
  const int off = static_cast<int>(s.size());
  ForEachPos([&](TextPos& p, bool) {
    if (p.line == n + 1) {
      p.line = n;
      if (p.col != kEndOfLine) p.col += off;
    } else if (p.line > n + 1) {
      --p.line;
    }
  });
  return true;
}

bool InsertLines(int after, const std::vector<std::string>& lines) {
  auto& t = Ed().text;
  if (t.Count() + static_cast<int>(lines.size()) > t.LineLimit()) {
    ReportLineLimit();
    return false;
  }
  if (!t.InsertAfter(after, lines)) {
    MemoryMessage();
    return false;
  }
  const int k = static_cast<int>(lines.size());
  ForEachPos([&](TextPos& p, bool) {
    if (p.line > after) p.line += k;
  });
  return true;
}

void RemoveLine(int n) {
  auto& t = Ed().text;
  // The last remaining line is emptied instead of removed, and every position goes to column 1.
  if (t.Count() == 1) {
    t.Store(1, "");
    ForEachPos([&](TextPos& p, bool) { p.col = 1; });
    return;
  }
  t.Remove(n);
  ForEachPos([&](TextPos& p, bool) {
    if (p.line > n) {
      --p.line;
    } else if (p.line == n) {
      p.col = 1;
      // Count is already the reduced one here, so a mark on a removed last line moves to the line
      // above it.
      if (p.line > t.Count()) p.line = t.Count();
    }
  });
}

bool InsertPieces(TextPos at, const std::vector<std::string>& pieces, TextPos* end_out) {
  if (pieces.empty()) return true;
  const int n = at.line, c = at.col;
  if (pieces.size() == 1) {
    // Tighter than the 255 InsertChars allows, and tested here because InsertChars refuses an
    // overlong line without a message.
    if (PadTo(Ed().text.Line(n), c - 1).size() + pieces[0].size() > kMaxLineLength - 1) {
      Dialogs().Message(kLineTooLong, "\x03");
      return false;
    }
    if (!InsertChars(n, c, pieces[0])) return false;
    if (end_out) *end_out = {n, c + static_cast<int>(pieces[0].size())};
    return true;
  }
  auto& t = Ed().text;
  const std::string s = t.Line(n);
  const std::string pre = PadTo(s, c - 1).substr(0, c - 1);
  const std::string rest = c - 1 < static_cast<int>(s.size()) ? s.substr(c - 1) : "";
  const std::string first = pre + pieces.front();
  const std::string last = pieces.back() + rest;
  if (first.size() > kMaxLineLength - 1 || last.size() > kMaxLineLength - 1) {
    Dialogs().Message(kLineTooLong, "\x03");
    return false;
  }
  // Each piece after the first becomes a line of its own, so k is both the number of new lines and
  // the distance the lines below move.
  const int k = static_cast<int>(pieces.size()) - 1;
  if (t.Count() + k > t.LineLimit()) {
    Dialogs().Message("Block too long.", "\x03");
    return false;
  }
  std::vector<std::string> added(pieces.begin() + 1, pieces.end());
  // Inserting "X" and "YZ" at column 3 of "abcd" gives "abX" and "YZcd".
  added.back() = last;
  std::vector<size_t> lengths{first.size()};
  for (const auto& a : added) lengths.push_back(a.size());
  // All changed lines are budgeted together before the insert, so the store of the first line
  // below cannot fail and leave half an insertion.
  if (!t.CanStoreAll(lengths) || !t.InsertAfter(n, added)) {
    MemoryMessage();
    return false;
  }
  t.Store(n, first);
  const int last_len = static_cast<int>(pieces.back().size());
  ForEachPos([&](TextPos& p, bool end) {
    if (p.line > n) {
      p.line += k;
    } else if (p.line == n) {
      if (p.col == kEndOfLine) {
        if (end) p.line += k;
      } else if (end ? p.col > c : p.col >= c) {
        p.line = n + k;
        // In the example above a begin mark on "c" goes from column 3 to 3 - 3 + 1 + 2 = 3 of the
        // last new line, still on "c".
        p.col = p.col - c + 1 + last_len;
      }
    }
  });
  if (end_out) *end_out = {n + k, last_len + 1};
  return true;
}

bool DeleteRange(TextPos from, TextPos to) {
  auto& t = Ed().text;
  // These references point into the buffer, so pre and post are copied out before anything is
  // stored or removed.
  const std::string& first_line = t.Line(from.line);
  const std::string& last_line = t.Line(to.line);
  const std::string pre = first_line.substr(0, std::min<size_t>(first_line.size(), from.col - 1));
  const bool to_eol = to.col == kEndOfLine || to.col > static_cast<int>(last_line.size());
  const std::string post = to_eol ? "" : last_line.substr(to.col - 1);
  const bool drop_line = from.col == 1 && to_eol;
  const std::string joined = pre + post;
  if (joined.size() >= kMaxLineLength) {
    Dialogs().Message(kLineTooLong, "\x03");
    return false;
  }
  // The joined line goes in first; if it is refused, the other lines of the range are still there.
  if (!StoreLine(from.line, joined)) return false;
  const int gone = to.line - from.line;
  if (gone > 0) t.Remove(from.line + 1, gone);
  ForEachPos([&](TextPos& p, bool) {
    const bool before_to = p.line < to.line || (p.line == to.line && p.col < to.col);
    const bool after_from = p.line > from.line || (p.line == from.line && p.col >= from.col);
    if (after_from && before_to) {
      // Positions inside the deleted range all collapse onto its start.
      p = from;
    } else if (p.line == to.line && !before_to) {
      p.line = from.line;
      if (p.col != kEndOfLine) p.col = from.col + p.col - to.col;
    } else if (p.line > to.line) {
      p.line -= gone;
    }
  });
  // Comes last because RemoveLine shifts the positions itself and expects them to match the text
  // as already joined.
  if (drop_line) RemoveLine(from.line);
  return true;
}

void RecomputeBlock() {
  auto& b = Ed().block;
  if (b.begin.Set() && b.end.Set() && b.begin == b.end) {
    b.begin = b.end = {};
  }
  // Marks in reverse order stay set but do not count as a marked block.
  b.marked = b.begin.Set() && b.end.Set() &&
             (b.end.line > b.begin.line || (b.end.line == b.begin.line && b.end.col > b.begin.col));
}

void ClearBlock() {
  Ed().block = MarkedBlock{};
}

std::vector<std::string> BlockPieces() {
  const auto& b = Ed().block;
  const auto& t = Ed().text;
  std::vector<std::string> pieces;
  if (!b.marked) return pieces;
  auto from = [](const std::string& s, int col) {
    return col - 1 < static_cast<int>(s.size()) ? s.substr(col - 1) : std::string();
  };
  auto before = [](const std::string& s, int col) {
    return s.substr(0, std::min<size_t>(s.size(), col - 1));
  };
  const bool to_eol = b.end.col == kEndOfLine;
  if (b.begin.line == b.end.line) {
    const std::string& s = t.Line(b.begin.line);
    // Columns 2 up to 5 of "abcdef": before gives "abcd", and skipping one character leaves "bcd".
    // The min keeps substr from throwing when the begin mark lies beyond the text.
    pieces.push_back(
        to_eol ? from(s, b.begin.col)
               : before(s, b.end.col)
                     .substr(std::min<size_t>(before(s, b.end.col).size(), b.begin.col - 1)));
  } else {
    pieces.push_back(from(t.Line(b.begin.line), b.begin.col));
    for (int n = b.begin.line + 1; n < b.end.line; ++n) pieces.push_back(t.Line(n));
    pieces.push_back(to_eol ? t.Line(b.end.line) : before(t.Line(b.end.line), b.end.col));
  }
  // An end mark at kEndOfLine takes the line break too, which the empty last piece stands for:
  // "cd", "ef", "" inserts two breaks.
  if (to_eol) pieces.emplace_back();
  return pieces;
}

}  // namespace qv::editor
