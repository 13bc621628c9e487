// The viewer of `view` for any table: a grid of records and fields over the whole
// terminal, read from a ViewSource, driven by keys. Pure: it draws into rows of styled
// spans and reads the keys it is given; view_terminal.h puts it on a terminal.
//
// Screen: row 1 the title (the file and its format), row 2 the field names, then one row
// a record (its number first, "*" for a deleted record, "?" for a damaged deletion
// byte), and the status line at the bottom: the record and the record count (any number
// of digits), the current field and its type, and what is wrong with what the screen
// shows: a damaged value, a broken memo link, a damaged deletion byte, a table whose
// file holds fewer records than its header counts. Every value is the stored text: no
// number is rounded or cut to 32 bits, a blank stays blank, a null shows as "<null>" in
// its own style, a memo shows the start of its text (line ends as "↵"). A column is as
// wide as its field (at most the screen), its value cut with "…" when longer.
//
// Keys: arrows, Tab and Shift-Tab, PgUp/PgDn, Home/End (first/last field), Ctrl-Home and
// Ctrl-End or Ctrl-PgUp and Ctrl-PgDn (first/last record); F5 or G Goto a record number;
// F8 or / Search every field, memo texts included, from the first record (case not
// counted); F9 or N Continue from the record after the current one; with an index, F6
// or F Find the first key that begins with a text (the current key offered); Enter or
// F2 shows the whole value of the current field (a memo's whole text) in a pane that
// scrolls; F1 or ? names the keys; Esc or Q ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/tool/view_source.h"

namespace qv::tool {

enum class ViewStyle : uint8_t {
  kPlain,
  kTitle,
  kHeading,
  kCurrent,  // the current cell
  kNull,     // "<null>"
  kDamaged,  // a value (or row) that could not be read as stored
  kDeleted,  // a deleted record's row
  kStatus,
  kAlert,  // the status line's notice of damage
  kPrompt,
};

struct ViewSpan {
  std::string text;  // safe for a terminal; the spans of a row fill it exactly
  ViewStyle style = ViewStyle::kPlain;
};
using ViewRow = std::vector<ViewSpan>;

class ViewSession {
 public:
  // The records in `order` when one is given (not owned), else in their own order.
  explicit ViewSession(ViewSource& source, ViewOrder* order = nullptr);

  // Handles one key as the terminal's key decoder gives it (character, scan code);
  // false when the viewer is to end.
  bool Key(uint8_t ch, uint8_t scan);
  // The screen for a terminal of cols x rows (at least 20 x 5 is used).
  std::vector<ViewRow> Render(int cols, int rows);
  // Polled every so many records while a search runs, with the record reached; true
  // stops the search there.
  std::function<bool(uint64_t record)> search_poll;

  // The current record's number, and its position in the order shown.
  uint64_t CurrentRecord() const;
  uint64_t CurrentPosition() const { return current_; }
  size_t CurrentField() const { return field_; }
  uint64_t TopRecord() const { return top_; }

  // Bytes of a memo the grid shows, and the most of one a search or the value pane reads.
  static constexpr size_t kMemoPreview = 512;
  static constexpr size_t kMemoLimit = 16u << 20;

 private:
  enum class Mode { kGrid, kPrompt, kValue };
  enum class Prompt { kGoto, kSearch, kFind };

  bool GridKey(uint8_t ch, uint8_t scan);
  bool PromptKey(uint8_t ch, uint8_t scan);
  bool ValueKey(uint8_t ch, uint8_t scan);
  void MoveTo(uint64_t record);
  void Goto(const std::string& text);
  void FindKey(const std::string& key);
  uint64_t Count() const;  // positions
  uint64_t RecordAt(uint64_t position) const;
  void Search(uint64_t from);
  void OpenValue();
  void KeepInView();
  size_t ColumnWidth(size_t f) const;
  int RecordColumnWidth() const;
  std::vector<ViewRow> RenderGrid(int cols);
  std::vector<ViewRow> RenderValue(int cols);
  ViewRow StatusRow(int cols, const std::vector<ViewRecord>& shown);
  std::string CutShort() const;

  ViewSource& source_;
  ViewOrder* order_;
  Mode mode_ = Mode::kGrid;
  Prompt prompt_ = Prompt::kGoto;
  std::string prompt_text_;
  bool prompt_fresh_ = false;       // the first typed character replaces the offered text
  uint64_t current_ = 1, top_ = 1;  // positions in the order shown
  size_t field_ = 0, left_ = 0;
  int page_rows_ = 20;  // data rows of the last screen drawn
  int cols_ = 80;
  std::string message_;  // shown on the status line until the next key
  std::string search_text_;
  // The value pane.
  std::vector<std::string> value_lines_;
  std::string value_title_, value_damage_;
  size_t value_top_ = 0;
  int value_width_ = 0;
  std::string value_text_;
};

// A count with thousands separators ("1,234,567").
std::string GroupedNumber(uint64_t n);

}  // namespace qv::tool
