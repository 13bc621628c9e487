// The editing steps every command is built from, on the editor's text (Ed().text).
//
// Each step keeps the marked block on the same text: characters inserted or deleted
// before a mark on its line move its column, lines inserted or removed above it move its
// line. A begin mark stays before text inserted at its column, an end mark moves after
// it. Callers may track further positions the same way (TrackedPos). A step that would
// pass 255 characters, the line limit or the memory changes nothing and returns false;
// memory failures are reported to the user here, so no caller loses text silently.
#pragma once

#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "screen/text_helpers.h"  // RTrim

namespace qv::editor {

// Registers a position that the editing steps keep on its text while it lives.
class TrackedPos {
 public:
  explicit TrackedPos(TextPos p, bool end_gravity = false);
  ~TrackedPos();
  TrackedPos(const TrackedPos&) = delete;
  TrackedPos& operator=(const TrackedPos&) = delete;
  TextPos pos;
  bool end_gravity;
};

bool IsBlank(const std::string& s);  // empty or blanks only
// The text with blanks added up to length n (unchanged when longer).
std::string PadTo(const std::string& s, size_t n);
// Whether the line ends in the soft-return mark while word wrap is on.
bool HasSoftReturn(const std::string& s);

// Replaces line n; false (with the memory message) when it cannot be stored.
bool StoreLine(int n, const std::string& s);
// Inserts characters at col of line n, padding the line with blanks up to col - 1.
bool InsertChars(int n, int col, const std::string& chars);
// Deletes up to count characters from col of line n.
bool DeleteChars(int n, int col, int count);
// Line n keeps the characters before col; a new line n+1 gets the rest.
bool SplitLine(int n, int col);
// Pads line n with blanks to pad_to characters and appends line n+1 to it.
bool JoinNext(int n, size_t pad_to);
bool InsertLines(int after, const std::vector<std::string>& lines);
// Removes line n (the text keeps at least one line).
void RemoveLine(int n);
// Inserts text of several pieces (one more piece than line breaks) at a position; the
// first piece joins the line's characters before the column, the last piece the rest.
// end_out gets the position just after the inserted text.
bool InsertPieces(TextPos at, const std::vector<std::string>& pieces, TextPos* end_out);
// Deletes from `from` up to before `to` (to.col may lie beyond its line's end). When
// the range began at column 1 and ends beyond its end line's text, the emptied line
// goes too. False with the line-too-long message when the joined line would reach 255.
bool DeleteRange(TextPos from, TextPos to);

// Recomputes the marked flag; equal marks are both cleared.
void RecomputeBlock();
void ClearBlock();
// The block's text as pieces (see InsertPieces).
std::vector<std::string> BlockPieces();

// Marks the text changed.
void Changed();
// Messages shared by several commands.
extern const char* const kLineTooLong;
void ReportLineLimit();

}  // namespace qv::editor
