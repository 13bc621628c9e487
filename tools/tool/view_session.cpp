/*
 * Turns key presses into movement over a table and draws the result as rows of styled text. Key
 * clears the last message and hands the key to the grid, the prompt or the value screen by mode_;
 * Render then draws that same state. The two depend on each other: Render stores cols_ and
 * page_rows_, which paging and KeepInView use, and wraps the value text that ValueKey scrolls.
 * current_ and top_ are positions in the shown order, not record numbers; RecordAt turns them into
 * records. Moves set field_, top_ or current_ and leave KeepInView to bring them into range.
 */
#include "tools/tool/view_session.h"

#include <algorithm>

#include "tools/tool/cell_text.h"
#include "tools/tool/text_codec.h"

namespace qv::tool {
namespace {

// Keys as the terminal's key decoder gives them.
constexpr uint8_t kEnter = 13, kEsc = 27, kTab = 9, kBackspace = 8;
constexpr uint8_t kScanF1 = 0x3B, kScanF2 = 0x3C, kScanF5 = 0x3F, kScanF6 = 0x40, kScanF8 = 0x42,
                  kScanF9 = 0x43, kScanUp = 0x48, kScanDown = 0x50, kScanLeft = 0x4B,
                  kScanRight = 0x4D, kScanPgUp = 0x49, kScanPgDn = 0x51, kScanHome = 0x47,
                  kScanEnd = 0x4F, kScanCtrlHome = 0x77, kScanCtrlEnd = 0x75, kScanCtrlPgUp = 0x84,
                  kScanCtrlPgDn = 0x76, kScanShiftTab = 0x0F, kScanDel = 0x53;

constexpr uint64_t kSearchPollEvery = 1024;
constexpr const char* kNull = "<null>";
constexpr const char* kKeys =
    "Arrows Tab PgUp PgDn Home End Ctrl-Home Ctrl-End  F5 Goto  F6 Find  F8 Search  "
    "F9 Continue  Enter value  Esc quit";

// A memo's text on one row: its line ends as one mark each.
std::string OneLine(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The \r of a \r\n pair is skipped and the \n makes the mark, so "a\r\nb" gets one mark, as a
    // lone \r or \n does.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\r' || text[i] == '\n')
      out += "\u21B5";
    else
      out += text[i];
  }
  return out;
}

void Add(ViewRow& row, const std::string& text, ViewStyle style) {
  row.push_back({text, style});
}

// A row of exactly cols columns from left and right texts in one style.
ViewRow Line(const std::string& left, const std::string& right, int cols, ViewStyle style) {
  const size_t w = static_cast<size_t>(cols);
  const size_t rw = std::min(CellWidth(right), w / 2);
  ViewRow row;
  Add(row, FitCells(left, w - rw), style);
  if (rw > 0) Add(row, FitCells(right, rw), style);
  return row;
}

std::string TypeText(const ViewField& f) {
  std::string t(1, f.type);
  t += " " + std::to_string(f.length);
  if (f.decimals > 0 && (f.type == 'N' || f.type == 'F')) t += "." + std::to_string(f.decimals);
  return t;
}

}  // namespace

std::string GroupedNumber(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 and one before the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

ViewSession::ViewSession(ViewSource& source, ViewOrder* order) : source_(source), order_(order) {
  // Position 0 stands for no current record, which is what an empty table or index has. A null
  // order means the table's own order.
  current_ = Count() > 0 ? 1 : 0;
}

uint64_t ViewSession::Count() const {
  return order_ ? order_->Count() : source_.RecordCount();
}

uint64_t ViewSession::RecordAt(uint64_t position) const {
  return order_ ? order_->RecordAt(position) : position;
}

uint64_t ViewSession::CurrentRecord() const {
  return current_ == 0 ? 0 : RecordAt(current_);
}

int ViewSession::RecordColumnWidth() const {
  // At least 3 digits, and one column more for the mark RenderGrid puts after the number: 42
  // records give 4, 12,345 give 6.
  return static_cast<int>(std::max<size_t>(std::to_string(source_.RecordCount()).size(), 3)) + 1;
}

size_t ViewSession::ColumnWidth(size_t f) const {
  const ViewField& d = source_.Fields()[f];
  size_t w = d.length;
  if (d.memo || d.binary) w = 24;
  switch (d.type) {
    case 'D':
      w = 8;
      break;
    case 'L':
      w = 1;
      break;
    case 'I':
      w = 11;
      break;
    case 'B':
      if (!d.memo) w = 20;
      break;
    case 'Y':
      w = 21;
      break;
    case 'T':
      w = 23;
      break;
    default:
      break;
  }
  // No column is narrower than its name or "<null>", so an L field named OK gets 6 and not 1. The
  // cap then keeps a column within the screen beside the record number; it comes last and wins
  // over both.
  w = std::max({w, CellWidth(d.name), std::string(kNull).size()});
  const size_t cap = static_cast<size_t>(std::max(1, cols_ - RecordColumnWidth() - 1));
  return std::min(w, cap);
}

// Callers may set current_, top_ and field_ loosely; this clamps them and shifts the window to
// hold the cursor. An empty table gives current_ 0 and top_ 1.
void ViewSession::KeepInView() {
  const uint64_t count = Count();
  if (count == 0) {
    current_ = 0, top_ = 1;
    return;
  }
  current_ = std::clamp<uint64_t>(current_, 1, count);
  const uint64_t page = static_cast<uint64_t>(std::max(1, page_rows_));
  if (current_ < top_) top_ = current_;
  // With 20 rows and top_ 1, moving to 25 gives top_ 6, so 25 is on the last row.
  if (current_ >= top_ + page) top_ = current_ - page + 1;
  // The last page is always full.
  if (count >= page && top_ > count - page + 1) top_ = count - page + 1;
  top_ = std::max<uint64_t>(top_, 1);
  const size_t nf = source_.Fields().size();
  if (nf == 0) return;
  field_ = std::min(field_, nf - 1);
  if (field_ < left_) left_ = field_;
  // Move the first shown field on until the current one fits.
  const size_t room = static_cast<size_t>(std::max(1, cols_ - RecordColumnWidth()));
  // Each field takes its width and one separator. The loop ends at field_ itself, so the current
  // field is shown even where it alone fills the room.
  while (left_ < field_) {
    size_t used = 0;
    for (size_t f = left_; f <= field_; ++f) used += ColumnWidth(f) + 1;
    if (used <= room) break;
    ++left_;
  }
}

// Takes a position in the shown order, not a record number, whatever the parameter's name. A value
// out of range is clamped by KeepInView, so 1 on an empty table ends as 0.
void ViewSession::MoveTo(uint64_t record) {
  current_ = record;
  KeepInView();
}

bool ViewSession::Key(uint8_t ch, uint8_t scan) {
  message_.clear();
  switch (mode_) {
    case Mode::kPrompt:
      return PromptKey(ch, scan);
    case Mode::kValue:
      return ValueKey(ch, scan);
    default:
      return GridKey(ch, scan);
  }
}

// Returns false to end the view, which Key passes on. The prompt and the value screen answer true
// to each key, so Esc there goes back to the grid.
bool ViewSession::GridKey(uint8_t ch, uint8_t scan) {
  const uint64_t count = Count();
  const uint64_t page = static_cast<uint64_t>(std::max(1, page_rows_));
  const size_t nf = source_.Fields().size();
  if (ch == kEsc || ch == 'q' || ch == 'Q') return false;
  if (ch == 0) {
    switch (scan) {
      case kScanUp:
        if (current_ > 1) MoveTo(current_ - 1);
        break;
      case kScanDown:
        if (current_ < count) MoveTo(current_ + 1);
        break;
      case kScanPgUp:
        // The window and the cursor move by the same page, so the cursor keeps its row: with 20
        // rows, top 41 and current 45 become 21 and 25.
        top_ = top_ > page ? top_ - page : 1;
        MoveTo(current_ > page ? current_ - page : 1);
        break;
      case kScanPgDn:
        if (count > 0) {
          // top_ stops at the last full page: with 100 records and 20 rows, top 75 and current 78
          // become 81 and 98.
          top_ = std::min(top_ + page, count > page ? count - page + 1 : 1);
          MoveTo(std::min(current_ + page, count));
        }
        break;
      case kScanCtrlHome:
      case kScanCtrlPgUp:
        top_ = 1;
        MoveTo(1);
        break;
      case kScanCtrlEnd:
      case kScanCtrlPgDn:
        MoveTo(count);
        break;
      case kScanLeft:
      case kScanShiftTab:
        if (field_ > 0) --field_;
        KeepInView();
        break;
      case kScanRight:
        if (field_ + 1 < nf) ++field_;
        KeepInView();
        break;
      case kScanHome:
        field_ = 0;
        KeepInView();
        break;
      case kScanEnd:
        field_ = nf > 0 ? nf - 1 : 0;
        KeepInView();
        break;
      case kScanF1:
        message_ = kKeys;
        break;
      case kScanF2:
        OpenValue();
        break;
      case kScanF5:
        mode_ = Mode::kPrompt, prompt_ = Prompt::kGoto, prompt_text_.clear();
        break;
      case kScanF8:
        // The last search text is offered again. While prompt_fresh_ is set, the first character
        // typed replaces it, Backspace edits it and Enter repeats the search from position 1.
        mode_ = Mode::kPrompt, prompt_ = Prompt::kSearch, prompt_text_ = search_text_;
        prompt_fresh_ = true;
        break;
      case kScanF6:
        if (order_ == nullptr) {
          message_ = "Find needs an index: view TABLE INDEX.IND KEY";
        } else {
          mode_ = Mode::kPrompt, prompt_ = Prompt::kFind;
          prompt_text_ = current_ > 0 ? order_->KeyAt(current_) : std::string();
          while (!prompt_text_.empty() && prompt_text_.back() == ' ') prompt_text_.pop_back();
          prompt_fresh_ = true;
        }
        break;
      case kScanF9:
        if (search_text_.empty())
          message_ = "Nothing to continue: search first (F8)";
        else
          Search(current_ + 1);
        break;
      default:
        break;
    }
    return true;
  }
  switch (ch) {
    case kTab:
      if (field_ + 1 < nf) ++field_;
      KeepInView();
      break;
    case kEnter:
      OpenValue();
      break;
    case 'g':
    case 'G':
      return GridKey(0, kScanF5);
    case '/':
      return GridKey(0, kScanF8);
    case 'f':
    case 'F':
      return GridKey(0, kScanF6);
    case 'n':
    case 'N':
      return GridKey(0, kScanF9);
    case '?':
      return GridKey(0, kScanF1);
    default:
      break;
  }
  return true;
}

bool ViewSession::PromptKey(uint8_t ch, uint8_t scan) {
  if (ch == kEsc) {
    mode_ = Mode::kGrid;
    return true;
  }
  if (ch == kEnter) {
    mode_ = Mode::kGrid;
    if (prompt_ == Prompt::kGoto) {
      Goto(prompt_text_);
    } else if (prompt_ == Prompt::kFind) {
      FindKey(prompt_text_);
    } else if (!prompt_text_.empty()) {
      // Stored on Enter with a text, so that Esc or an empty prompt leaves the text F9 continues
      // with unchanged.
      search_text_ = prompt_text_;
      Search(1);
    }
    return true;
  }
  if (ch == kBackspace || (ch == 0 && scan == kScanDel)) {
    // One character off the end (a UTF-8 sequence whole).
    while (!prompt_text_.empty() && (static_cast<uint8_t>(prompt_text_.back()) & 0xC0) == 0x80)
      prompt_text_.pop_back();
    // The loop has dropped the continuation bytes (10xxxxxx); this drops the first byte of the
    // character. For a character stored as C3 A9 the loop takes A9 and this line C3.
    if (!prompt_text_.empty()) prompt_text_.pop_back();
    prompt_fresh_ = false;
    return true;
  }
  if (ch < 0x20 || ch == 0x7F) return true;  // no other key edits the prompt
  // Goto subtracts '0' from each character without a check, so no other character may get into its
  // prompt.
  if (prompt_ == Prompt::kGoto && (ch < '0' || ch > '9')) return true;
  if (prompt_fresh_) prompt_text_.clear();
  prompt_fresh_ = false;
  if (prompt_text_.size() >= 200) return true;
  // The decoder gives code page 437 bytes; the text is kept as UTF-8.
  prompt_text_ += Cp437ToUtf8(std::string(1, static_cast<char>(ch)));
  return true;
}

void ViewSession::FindKey(const std::string& key) {
  if (key.empty() || order_ == nullptr) return;
  uint64_t position = 0;
  if (!order_->Find(key, position)) {
    message_ = "\"" + key + "\" not found in the index";
    return;
  }
  top_ = position;
  MoveTo(position);
}

void ViewSession::Goto(const std::string& text) {
  const uint64_t count = source_.RecordCount();
  if (text.empty()) return;
  uint64_t n = 0;
  for (char c : text) {
    // The bound is tested before the step so that n * 10 + 9 cannot overflow. A longer number is
    // held at the maximum, which the range check below refuses.
    if (n > (UINT64_MAX - 9) / 10) {
      n = UINT64_MAX;
      break;
    }
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n < 1 || n > count) {
    message_ =
        "No record " + GroupedNumber(n) + ": the table has " + GroupedNumber(count) + " records";
    return;
  }
  // The user types a record number; with an index it has to be turned into a position, and 0 means
  // that the index does not hold the record.
  const uint64_t position = order_ ? order_->PositionOf(n) : n;
  if (position == 0) {
    message_ = "Record " + GroupedNumber(n) + " is not in the index";
    return;
  }
  // The target goes to the top row, and KeepInView pulls the window back near the end: with 100
  // positions and 20 rows, going to 95 shows 81 to 100.
  top_ = position;
  MoveTo(position);
}

void ViewSession::Search(uint64_t from) {
  const uint64_t count = Count();
  // The text must not be empty, since an empty needle is found in any value; both callers test for
  // that.
  const std::string needle = FoldCase(search_text_);
  const std::vector<ViewField>& fields = source_.Fields();
  ViewRecord rec;
  for (uint64_t n = from; n <= count; ++n) {
    // The first poll falls on the 1,024th position looked at. A stop leaves current_ where it was,
    // as a search without a match does.
    if ((n - from) % kSearchPollEvery == kSearchPollEvery - 1 && search_poll && search_poll(n)) {
      message_ = "Search stopped at record " + GroupedNumber(n);
      return;
    }
    const uint64_t record = RecordAt(n);
    source_.Read(record, rec, kMemoPreview);
    if (rec.missing) {
      if (order_ == nullptr) break;  // the rest is past the end of a table cut short
      // In key order a missing record says nothing about the next ones, so the search skips it.
      continue;
    }
    for (size_t f = 0; f < fields.size() && f < rec.values.size(); ++f) {
      const ViewValue& v = rec.values[f];
      if (v.null) continue;
      std::string text = v.text;
      // Read gave a preview of the memo; the search needs the text beyond it, up to kMemoLimit. A
      // binary memo is searched by what Read gave.
      if (fields[f].memo && !fields[f].binary) {
        std::string damage;
        text = source_.FullText(record, f, kMemoLimit, damage);
      }
      if (FoldCase(text).find(needle) == std::string::npos) continue;
      field_ = f;
      top_ = n;
      MoveTo(n);
      message_ = "Found in " + fields[f].name;
      return;
    }
  }
  message_ = "\"" + search_text_ + "\" not found" +
             (from > 1 ? " after record " + GroupedNumber(RecordAt(from - 1)) : std::string());
}

void ViewSession::OpenValue() {
  const std::vector<ViewField>& fields = source_.Fields();
  if (current_ == 0 || fields.empty()) return;
  value_damage_.clear();
  value_text_ = source_.FullText(CurrentRecord(), field_, kMemoLimit, value_damage_);
  const ViewField& f = fields[field_];
  value_title_ =
      "Record " + GroupedNumber(CurrentRecord()) + "  " + f.name + " (" + TypeText(f) + ")";
  // ValueKey clears value_lines_ but not value_width_; without this 0 RenderValue could find the
  // width unchanged and draw no lines.
  value_width_ = 0;  // wrapped when drawn
  value_top_ = 0;
  mode_ = Mode::kValue;
}

bool ViewSession::ValueKey(uint8_t ch, uint8_t scan) {
  const size_t page = static_cast<size_t>(std::max(1, page_rows_));
  const size_t lines = value_lines_.size();
  // The last top that still fills the page: 50 lines on 20 rows give 30. The lines are made by
  // RenderValue, so until the first drawing there are none and this is 0.
  const size_t last_top = lines > page ? lines - page : 0;
  if (ch == kEsc || ch == kEnter || ch == 'q' || ch == 'Q') {
    mode_ = Mode::kGrid;
    value_lines_.clear();
    value_text_.clear();
    return true;
  }
  if (ch != 0) return true;
  switch (scan) {
    case kScanUp:
      if (value_top_ > 0) --value_top_;
      break;
    case kScanDown:
      value_top_ = std::min(value_top_ + 1, last_top);
      break;
    case kScanPgUp:
      value_top_ = value_top_ > page ? value_top_ - page : 0;
      break;
    case kScanPgDn:
      value_top_ = std::min(value_top_ + page, last_top);
      break;
    case kScanHome:
    case kScanCtrlHome:
      value_top_ = 0;
      break;
    case kScanEnd:
    case kScanCtrlEnd:
      value_top_ = last_top;
      break;
    default:
      break;
  }
  return true;
}

std::vector<ViewRow> ViewSession::Render(int cols, int rows) {
  // Sizes below 20 by 5 are drawn as 20 by 5, so the widths and row counts below stay positive.
  // The 3 rows taken off for page_rows_ are the title, the heading and the status row.
  cols = std::max(cols, 20);
  rows = std::max(rows, 5);
  cols_ = cols;
  page_rows_ = rows - 3;
  if (mode_ == Mode::kValue) return RenderValue(cols);
  KeepInView();
  return RenderGrid(cols);
}

std::vector<ViewRow> ViewSession::RenderGrid(int cols) {
  std::vector<ViewRow> out;
  const std::vector<ViewField>& fields = source_.Fields();
  const uint64_t count = Count();
  out.push_back(Line(" " + source_.Title(), "read-only  F1 keys ", cols, ViewStyle::kTitle));

  // The fields that fit from the first shown one on.
  const int rw = RecordColumnWidth();
  std::vector<size_t> shown;
  int used = rw;
  for (size_t f = left_; f < fields.size(); ++f) {
    const int w = static_cast<int>(ColumnWidth(f));
    // The first field is shown even if it is too wide. With 80 columns, a number column of 4 and
    // fields of 30, used goes to 35 and 66, and a third would reach 97, so two are shown and 14
    // columns stay blank.
    if (used + 1 + w > cols && !shown.empty()) break;
    shown.push_back(f);
    used += 1 + w;
  }
  ViewRow heading;
  Add(heading, FitCells("", static_cast<size_t>(rw)), ViewStyle::kHeading);
  for (size_t f : shown) {
    Add(heading, " ", ViewStyle::kHeading);
    Add(heading, FitCells(fields[f].name, ColumnWidth(f)), ViewStyle::kHeading);
  }
  if (used < cols)
    Add(heading, std::string(static_cast<size_t>(cols - used), ' '), ViewStyle::kHeading);
  out.push_back(heading);

  // Kept for StatusRow, so that the records are not read again. Entry i is position top_ + i, as
  // rows past the end add nothing.
  std::vector<ViewRecord> records;
  for (int r = 0; r < page_rows_; ++r) {
    const uint64_t n = top_ + static_cast<uint64_t>(r);
    if (count == 0 || n > count) {
      out.push_back(Line(r == 0 && count == 0 ? " (no records)" : "", "", cols, ViewStyle::kPlain));
      continue;
    }
    records.emplace_back();
    ViewRecord& rec = records.back();
    const uint64_t record = RecordAt(n);
    source_.Read(record, rec, kMemoPreview);
    const bool here = n == current_;
    ViewRow row;
    // One mark by weight: a missing record hides damage, and damage hides deletion.
    const char mark = rec.missing ? '!' : !rec.damage.empty() ? '?' : rec.deleted ? '*' : ' ';
    std::string number = std::to_string(record);
    number = std::string(static_cast<size_t>(rw - 1) - number.size(), ' ') + number + mark;
    Add(row, number,
        here          ? ViewStyle::kCurrent
        : rec.deleted ? ViewStyle::kDeleted
                      : ViewStyle::kPlain);
    if (rec.missing) {
      Add(row, FitCells(" not in the file: the table is cut short", static_cast<size_t>(cols - rw)),
          ViewStyle::kDamaged);
      out.push_back(row);
      continue;
    }
    const ViewStyle base = rec.deleted ? ViewStyle::kDeleted : ViewStyle::kPlain;
    for (size_t f : shown) {
      Add(row, " ", base);
      const ViewValue* v = f < rec.values.size() ? &rec.values[f] : nullptr;
      ViewStyle style = base;
      std::string text;
      if (v == nullptr) {
        style = ViewStyle::kDamaged;
      } else if (v->null) {
        text = kNull, style = ViewStyle::kNull;
      } else {
        text = fields[f].memo ? OneLine(v->text) : v->text;
        if (!v->damage.empty() || v->broken_link) style = ViewStyle::kDamaged;
      }
      // Comes after the other styles, so the cursor stays visible on a damaged or null cell.
      if (here && f == field_) style = ViewStyle::kCurrent;
      Add(row, FitCells(text, ColumnWidth(f)), style);
    }
    if (used < cols) Add(row, std::string(static_cast<size_t>(cols - used), ' '), base);
    out.push_back(row);
  }
  out.push_back(StatusRow(cols, records));
  return out;
}

std::string ViewSession::CutShort() const {
  return "table cut short: the file holds " + GroupedNumber(source_.RecordsInFile()) + " of " +
         GroupedNumber(source_.RecordCount()) + " records";
}

ViewRow ViewSession::StatusRow(int cols, const std::vector<ViewRecord>& shown) {
  const std::vector<ViewField>& fields = source_.Fields();
  const uint64_t count = source_.RecordCount();
  if (mode_ == Mode::kPrompt) {
    const std::string label = prompt_ == Prompt::kGoto   ? " Go to record: "
                              : prompt_ == Prompt::kFind ? " Find key: "
                                                         : " Search for: ";
    ViewRow row;
    const size_t w = static_cast<size_t>(cols);
    const std::string text = CellSafe(prompt_text_);
    // The end of a long text stays in sight.
    const size_t lw = std::min(CellWidth(label), w / 2), room = w - lw - 1;
    const size_t tw = CellWidth(text);
    Add(row, FitCells(label, lw), ViewStyle::kPrompt);
    // Searching for a text of 100 cells at 80 columns, the label takes 13 and room is 66, so the
    // text is shown from cell 34 on.
    Add(row, CellsFrom(text, tw > room ? tw - room : 0, std::min(tw, room)), ViewStyle::kPrompt);
    Add(row, std::string(w - lw - std::min(tw, room), ' '), ViewStyle::kPrompt);
    return row;
  }
  std::string left =
      current_ == 0 ? std::string(" No records")
                    : " Record " + GroupedNumber(CurrentRecord()) + " of " + GroupedNumber(count);
  if (order_ != nullptr)
    left +=
        ", " + GroupedNumber(current_) + " of " + GroupedNumber(Count()) + " in " + order_->Name();
  // What is wrong with what the screen shows: the current record first.
  std::string alert;
  auto note = [&](uint64_t n, const ViewRecord& rec) {
    // The first problem found is kept, so the order of the calls below is the order of importance.
    if (!alert.empty()) return;
    const std::string where =
        n == current_ ? std::string() : "record " + GroupedNumber(RecordAt(n)) + " ";
    if (rec.missing) {
      alert = CutShort();
      return;
    }
    if (!rec.damage.empty()) {
      alert = where + rec.damage;
      return;
    }
    for (size_t f = 0; f < rec.values.size() && f < fields.size(); ++f) {
      const ViewValue& v = rec.values[f];
      if (v.broken_link || !v.damage.empty()) {
        alert = where + fields[f].name + ": " +
                (v.damage.empty() ? std::string("broken memo link") : v.damage);
        return;
      }
    }
  };
  // The first test keeps the unsigned subtraction from wrapping, as it would in an empty table
  // with current_ 0 and top_ 1.
  if (current_ >= top_ && current_ - top_ < shown.size()) {
    const ViewRecord& rec = shown[static_cast<size_t>(current_ - top_)];
    if (rec.deleted) left += " (deleted)";
    note(current_, rec);
  }
  for (size_t i = 0; i < shown.size(); ++i) note(top_ + i, shown[i]);
  if (alert.empty() && order_ != nullptr) alert = order_->Problem();
  if (alert.empty() && source_.RecordsInFile() < count) alert = CutShort();
  const std::string field =
      fields.empty() ? std::string() : fields[field_].name + " " + TypeText(fields[field_]) + "  ";
  const std::string message = message_.empty() ? std::string() : message_ + "  ";
  const std::string hint = "F1 keys ";
  // Room is given in this order: the record, the answer to what the user just did, the
  // notice of damage, the current field, the hint; each part is cut to what is left.
  const size_t w = static_cast<size_t>(cols);
  size_t left_room = w;
  // Each call takes its width from what the earlier ones left, so the order of the declarations
  // below sets the priority. At 80 columns a record text of 16 cells takes 19 with its pad; a
  // field text of 11 and the hint's 8 leave 42, drawn as blanks that push the hint to the right
  // edge.
  auto take = [&](const std::string& text, size_t pad) {
    const size_t want = text.empty() ? 0 : CellWidth(text) + pad;
    const size_t got = std::min(want, left_room);
    left_room -= got;
    return got;
  };
  const size_t lw = take(left, 3), mw = take(message, 0), aw = take(alert, 3), fw = take(field, 0),
               hw = take(hint, 0);
  ViewRow row;
  Add(row, FitCells(left, lw), ViewStyle::kStatus);
  if (mw > 0) Add(row, FitCells(message, mw), ViewStyle::kStatus);
  if (aw > 0) Add(row, FitCells(" " + alert, aw), ViewStyle::kAlert);
  if (fw > 0) Add(row, FitCells(field, fw), ViewStyle::kStatus);
  Add(row, std::string(left_room, ' '), ViewStyle::kStatus);
  if (hw > 0) Add(row, FitCells(hint, hw), ViewStyle::kStatus);
  return row;
}

std::vector<ViewRow> ViewSession::RenderValue(int cols) {
  if (value_width_ != cols) {
    // Wrap the text's lines to the width (at least one row each).
    value_lines_.clear();
    const size_t w = static_cast<size_t>(cols - 2);
    std::string line;
    auto flush = [&](const std::string& l) {
      const std::string safe = CellSafe(l);
      const size_t total = CellWidth(safe);
      // A blank line has no cells, and the loop below would give it no row.
      if (total == 0) value_lines_.push_back("");
      // With 78 cells to a row, a line of 200 gives rows from cells 0, 78 and 156.
      for (size_t at = 0; at < total; at += w) value_lines_.push_back(CellsFrom(safe, at, w));
    };
    // i runs one past the end to flush a last line without a line end. A text ending in a line end
    // gets no extra blank row, and an empty text gets no rows at all.
    for (size_t i = 0; i <= value_text_.size(); ++i) {
      if (i == value_text_.size() || value_text_[i] == '\n' || value_text_[i] == '\r') {
        if (i < value_text_.size() || !line.empty()) flush(line);
        line.clear();
        if (i + 1 < value_text_.size() && value_text_[i] == '\r' && value_text_[i + 1] == '\n') ++i;
      } else {
        line += value_text_[i];
      }
    }
    value_width_ = cols;
  }
  const size_t page = static_cast<size_t>(page_rows_);
  // A wider screen can wrap the same text into fewer lines, so the top is clamped again.
  if (value_lines_.size() > page)
    value_top_ = std::min(value_top_, value_lines_.size() - page);
  else
    value_top_ = 0;
  std::vector<ViewRow> out;
  out.push_back(Line(" " + value_title_, "Esc back ", cols, ViewStyle::kTitle));
  out.push_back(Line("", "", cols, ViewStyle::kHeading));
  for (size_t r = 0; r < page; ++r) {
    const size_t i = value_top_ + r;
    out.push_back(
        Line(i < value_lines_.size() ? " " + value_lines_[i] : "", "", cols, ViewStyle::kPlain));
  }
  const std::string where =
      value_lines_.empty() ? " (empty)"
                           : " Lines " + GroupedNumber(value_top_ + 1) + "-" +
                                 GroupedNumber(std::min(value_top_ + page, value_lines_.size())) +
                                 " of " + GroupedNumber(value_lines_.size());
  ViewRow status;
  const size_t w = static_cast<size_t>(cols);
  const size_t lw = std::min(CellWidth(where) + 2, w);
  Add(status, FitCells(where, lw), ViewStyle::kStatus);
  if (!value_damage_.empty())
    Add(status, FitCells(" " + value_damage_, w - lw), ViewStyle::kAlert);
  else
    Add(status, std::string(w - lw, ' '), ViewStyle::kStatus);
  out.push_back(status);
  return out;
}

}  // namespace qv::tool
