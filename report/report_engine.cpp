/*
 * Loads a report form, ties its columns to the table's fields and prints the records with page
 * headings, wrapped columns, subtotals and totals. ReportForm parses the options, loads the form
 * and gives both to a ReportRun, whose Start opens the output file and whose Run walks the table.
 * Text passes through Put and EndLine into a buffer that Flush sends on to screen, printer and
 * file, pausing or starting new pages as it goes. Page and line numbers outlive a run so that a
 * CONNECT report can carry on from them. Cancelling travels as an exception, which ReportForm
 * catches.
 */
#include "report/report_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/kit_reset.h"
#include "platform/pc.h"
#include "platform/shared_files.h"
#include "report/printer.h"
#include "report/report_memo.h"
#include "report/report_options.h"
#include "screen/input_events.h"
#include "screen/screen_output.h"
#include "screen/text_helpers.h"
#include "table/country.h"
#include "table/dates.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv {
namespace {

// Program-wide numbering and the outcome of the last report.
struct ReportState {
  int page = 1;
  // The line about to be printed, counted from 1; heading and top margin lines count too.
  int line = 1;
  // Page length of the report run before, 0 when there was none or it had no pages. A CONNECT
  // report uses it to tell whether the page is nearly full.
  int last_page_length = 0;
  bool cancelled = false;
};

ReportState& S() {
  static ReportState s;
  return s;
}

// Cuts or pads to exactly `width` characters, which keeps the columns aligned.
std::string Fit(const std::string& s, int width) {
  if (width <= 0) return "";
  std::string r = s.substr(0, std::min<size_t>(s.size(), width));
  r.resize(width, ' ');
  return r;
}

std::string Blanks(int n) {
  // Negative counts give "". Callers rely on this for a left margin of 0 less one and for titles
  // wider than the page.
  return std::string(std::max(0, n), ' ');
}

// Numbers in a packed record buffer are not aligned: they are read bytewise.
template <typename T>
T LoadSlot(const void* p) {
  T v{};
  // A null address leaves the value at zero.
  if (p) std::memcpy(&v, p, sizeof v);
  return v;
}

// One run of ReportForm: the form, the options, the channel and the per-column state.
class ReportRun {
 public:
  ReportRun(ReportOptions opt, ReportDefinition def) : opt_(std::move(opt)), def_(std::move(def)) {}
  // Covers exceptions other than ReportCancelled, which leave ReportForm without reaching Cleanup.
  ~ReportRun() { CloseFile(); }

  // Opens the output file and writes the form feed of a CONNECT page break.
  void Start(bool fresh_page, bool connect_break);
  void Run();
  void Cleanup();

 private:
  struct ColumnState {
    std::string text;  // character value or the memo line being wrapped
    // Offset in `text` of the next piece. 0 means nothing is left, which is unambiguous because a
    // continuation never starts at 0.
    size_t pending = 0;
    bool memo = false;
    std::vector<std::string> memo_lines;
    size_t memo_next = 0;  // next memo line to take
  };

  // ---- output channel ----
  void Put(const std::string& s);
  void EndLine();
  void PrintLine(const std::string& s) {
    Put(RTrim(s));
    EndLine();
  }
  void Flush();
  void Emit(uint8_t c);
  void CheckPause();
  void WaitScreenful();
  void Codes(const std::string& codes);
  void CloseFile();
  void WriteFileOut();

  // ---- layout ----
  void PageHeading();
  void NewPage();
  void GroupChanges();
  std::string DetailLine();
  bool AnyPending() const;
  std::string ContinuationLine();
  void TotalLine(const char* label, std::vector<double>& totals, bool grand);
  std::string ValueText(int col_index, const ReportColumn& col);
  std::string GroupValue(int field) const;
  std::string Margin() const { return Blanks(def_.left_margin); }
  std::string NextMemoPiece(ColumnState& cs, int width);

  ReportOptions opt_;
  ReportDefinition def_;
  std::vector<ColumnState> cols_;
  bool has_totals_ = false;
  // One sum per column. sub_ and subsub_ stay empty unless the report has both totals and that
  // level of grouping, and ValueText tests for this before adding.
  std::vector<double> grand_, sub_, subsub_;
  int group_field_ = 0, subgroup_field_ = 0;
  // "" stands both for no group yet and for a blank group value; neither gets a heading or a
  // subtotal.
  std::string prev_group_, prev_subgroup_;
  int lines_per_page_ = 0;
  bool no_pages_ = true;
  // While set, output skips the screen, is not counted in lines and cannot start a page.
  bool codes_ = false;
  // Keeps Flush from starting a page inside a heading, which would call PageHeading again without
  // end.
  bool in_heading_ = false;
  // Tells the next PageHeading to print the page number and date. It is false when a CONNECT
  // report goes on in the middle of a page.
  bool fresh_page_ = true;
  int rows_ = 25;
  std::string buf_;
  dos::Handle file_ = dos::kNoHandle;
  std::string file_out_;  // what the current piece gives the file
};

void ReportRun::Codes(const std::string& codes) {
  std::string c = DecodePrinterCodes(codes);
  if (c.empty()) return;
  bool saved = codes_;
  // Ordinary text still waiting goes out first; otherwise it would be sent as codes and be missing
  // from the screen and the line count.
  Flush();
  codes_ = true;
  Put(c);
  Flush();
  codes_ = saved;
}

void ReportRun::Put(const std::string& s) {
  for (char c : s) {
    buf_.push_back(c);
    // A line of 128 characters or more leaves in several pieces, with a look at the keyboard
    // before each.
    if (buf_.size() >= 128) Flush();
  }
}

void ReportRun::EndLine() {
  buf_.push_back('\n');
  Flush();
}

void ReportRun::CheckPause() {
  if (!KeyReady()) return;
  // The key that stopped the report is thrown away, so the answer is a fresh one.
  FlushKeys();
  pc::Cell saved[pc::kColumns];
  int last = rows_;
  // CellAt counts rows from 0 and WriteAt from 1, hence last - 1 for the same row.
  for (int c = 0; c < pc::kColumns; ++c) saved[c] = pc::CellAt(c, last - 1);
  WriteAt(1, last, Fit(" PAUSED: Press <Esc> to Cancel report, any other key to continue...", 80));
  InputEvent ev;
  PushMouse();
  AddMouseRegion(kMaskAnyRelease | kRightPressed, kRegionBox, 1, 1, 80, rows_);
  ActivateMouse();
  ReadEvent(ev);
  PopMouse();
  // Put back before the cancel test, so the row is restored whichever way this ends.
  for (int c = 0; c < pc::kColumns; ++c) pc::CellAt(c, last - 1) = saved[c];
  bool cancel = (ev.kind == EventKind::kKey && ev.ch == 27) ||
                (ev.kind == EventKind::kMouse && (ev.buttons & (kRightPressed | kRightReleased)));
  if (cancel) throw ReportCancelled();
}

void ReportRun::WaitScreenful() {
  WriteAt(1, rows_, "Press any key for more or ESC to Quit...");
  InputEvent ev;
  PushMouse();
  AddMouseRegion(kMaskAnyRelease | kRightPressed, kRegionBox, 1, 1, 80, rows_);
  ActivateMouse();
  ReadEvent(ev);
  PopMouse();
  bool cancel = (ev.kind == EventKind::kKey && ev.ch == 27) ||
                (ev.kind == EventKind::kMouse && (ev.buttons & (kRightPressed | kRightReleased)));
  if (cancel) throw ReportCancelled();
  ClearScreen();
  con::GotoXY(1, 1);
  // On a report that goes to the screen alone, each screenful is a page of its own. Not inside a
  // heading, which is already printing the top of a page.
  if (!opt_.to_print && !opt_.to_file && !in_heading_) NewPage();
}

void ReportRun::Emit(uint8_t c) {
  const bool lf = c == '\n';
  if (opt_.to_screen && !codes_ && c != 12) {
    if (lf) {
      con::Write("\r\n");
    } else {
      con::Write(std::string(1, static_cast<char>(c)));
    }
  }
  if (opt_.to_print) {
    // The printer gets CR and LF for a line end, through PrintChar, which may hold the report or
    // throw.
    if (lf) PrintChar('\r');
    PrintChar(c);
  }
  if (opt_.to_file && file_ != dos::kNoHandle) file_out_.push_back(static_cast<char>(c));
  if (lf && !codes_) {
    // True when at least one output is on. A line counts once however many outputs it goes to.
    bool counts = opt_.to_screen || (opt_.to_print && !opt_.to_screen) ||
                  (opt_.to_file && !opt_.to_screen && !opt_.to_print);
    if (counts) ++S().line;
  }
}

void ReportRun::Flush() {
  if (buf_.empty()) return;
  std::string chunk;
  // The buffer is emptied first because WaitScreenful and NewPage below can write and flush again;
  // text left in it would go out twice.
  chunk.swap(buf_);
  CheckPause();
  bool had_lf = false;
  for (char c : chunk) {
    Emit(static_cast<uint8_t>(c));
    had_lf |= c == '\n';
  }
  WriteFileOut();
  if (opt_.to_screen && !codes_ && had_lf) {
    // WhereY counts within the window, so the window's top row is added: y1 = 5 and WhereY = 3
    // give screen row 7.
    int row = con::CurrentWindow().y1 + con::WhereY() - 1;
    // On 25 rows this waits from row 23 on, which leaves the bottom row for the prompt.
    if (row >= rows_ - 2) WaitScreenful();
  }
  // With 58 lines per page, the 58th line moves the counter to 59 and the new page starts at once.
  // If WaitScreenful has just started a page, the counter has already been set back.
  if (!no_pages_ && !in_heading_ && !codes_ && S().line > lines_per_page_) NewPage();
}

// The file receives each emptied piece of the channel in one write.
void ReportRun::WriteFileOut() {
  if (file_out_.empty()) return;
  std::string out;
  // Taken out first, so a failed piece is not written a second time.
  out.swap(file_out_);
  uint32_t written = 0;
  int err = dos::Write(file_, out.data(), static_cast<uint32_t>(out.size()), written);
  // A short write without an error means a full disk (101). Error 5, access denied, is shown as
  // write protection (150) and others as a write error (160). The file is closed first because
  // FileError throws.
  if (err != 0 || written != out.size()) {
    CloseFile();
    FileError(err != 0 ? (err == 5 ? 150 : 160) : 101);
  }
}

// May be called repeatedly: after a failed write, from Cleanup and from the destructor.
void ReportRun::CloseFile() {
  if (file_ != dos::kNoHandle) {
    dos::Close(file_);
    file_ = dos::kNoHandle;
  }
}

void ReportRun::NewPage() {
  ++S().page;
  // Set back before the heading is printed, because the heading's own lines count towards the
  // page.
  S().line = 1;
  fresh_page_ = true;
  Codes("<12>");
  PageHeading();
}

void ReportRun::PageHeading() {
  bool saved = in_heading_;
  in_heading_ = true;
  for (int i = 0; i < def_.top_margin; ++i) PrintLine("");
  std::string m = Margin();
  if (!def_.plain && fresh_page_) {
    PrintLine(m + "Page No. " + std::to_string(S().page));
    PrintLine(m + TodayStr() + " " + TimeOfDay());
    PrintLine("");
  }
  fresh_page_ = false;
  Codes(def_.page_codes1);
  const int room = def_.page_width - def_.left_margin - def_.right_margin;
  // Each piece is centred between the margins: page width 80 and margins 8 and 0 leave 72, so 20
  // characters get 26 blanks after the left margin. A piece wider than that starts at the margin.
  for (const std::string* text : {&opt_.heading, &def_.title}) {
    for (const std::string& piece : SplitSemicolons(*text))
      PrintLine(m + Blanks((room - static_cast<int>(piece.size())) / 2) + piece);
  }
  Codes(def_.page_codes2);
  if (!def_.page_codes1.empty() || !def_.title.empty() || !def_.page_codes2.empty()) PrintLine("");
  // Column headings: three heading lines and an underline line.
  std::string lines[3], under = Blanks(def_.left_margin + 2);
  bool blank[3] = {true, true, true};
  // The two extra blanks match the place DetailLine keeps for the deletion mark.
  for (int k = 0; k < 3; ++k) lines[k] = Blanks(def_.left_margin + 2);
  for (const ReportColumn& col : def_.columns) {
    std::vector<std::string> pieces = SplitSemicolons(col.heading);
    // Three heading lines are printed at most; further pieces of a heading are left out.
    for (int k = 0; k < 3; ++k) {
      std::string piece = k < static_cast<int>(pieces.size()) ? pieces[k] : "";
      if (!RTrim(piece).empty()) blank[k] = false;
      lines[k] += DecodePrinterCodes(col.codes_before) + Fit(piece, col.width) + Blanks(col.gap) +
                  DecodePrinterCodes(col.codes_after);
    }
    under += std::string(col.width, static_cast<char>(def_.underline)) + Blanks(col.gap);
  }
  // The underline takes the place of the first blank heading line, or follows the third when none
  // is blank. One-line headings thus give heading, underline, empty line.
  const bool under_blank = RTrim(under).empty();
  bool under_done = false, any = false;
  for (int k = 0; k < 3; ++k) {
    if (!blank[k]) {
      PrintLine(lines[k]);
      any = true;
    } else if (!under_done) {
      under_done = true;
      if (!under_blank) {
        PrintLine(under);
        any = true;
      }
    }
  }
  if (!under_done && !under_blank) {
    PrintLine(under);
    any = true;
  }
  if (any) PrintLine("");
  in_heading_ = saved;
}

std::string ReportRun::GroupValue(int field) const {
  // No field gives "", which GroupChanges treats as no group.
  if (field == 0) return "";
  char type = FieldType(static_cast<uint8_t>(field));
  // A logical value is never blank here, so false forms a group of its own, "F".
  if (type == 'L') {
    const bool* p = static_cast<const bool*>(FieldAddress(static_cast<uint8_t>(field)));
    return (p && *p) ? "T" : "F";
  }
  return RTrim(FieldText(static_cast<uint8_t>(field)));
}

void ReportRun::TotalLine(const char* label, std::vector<double>& totals, bool grand) {
  if (!has_totals_) return;
  if (grand) PrintLine("");
  // The label and its numbers stay on one page.
  if (!grand && !no_pages_ && S().line + 1 > lines_per_page_) NewPage();
  // Labels start one column left of the margin: a left margin of 8 gives 7 blanks.
  PrintLine(Blanks(def_.left_margin - 1) + label);
  std::string line = Margin() + "  ";
  for (size_t i = 0; i < def_.columns.size(); ++i) {
    const ReportColumn& col = def_.columns[i];
    std::string value = col.total
                            ? FormatReportNumber(totals[i], col.width, col.decimals, col.thousands)
                            : Blanks(col.width);
    // Only the grand total carries the columns' printer codes; subtotals are printed without them.
    if (grand)
      value = DecodePrinterCodes(col.codes_before) + value + DecodePrinterCodes(col.codes_after);
    line += value;
    if (i + 1 < def_.columns.size()) line += Blanks(col.gap);
  }
  PrintLine(line);
  // Printing a subtotal also clears it for the next group. The grand total is printed once and
  // needs no clearing.
  if (!grand) std::fill(totals.begin(), totals.end(), 0.0);
}

// Runs before DetailLine adds the record's values, so the totals printed here hold only the
// records of the group that has ended. Inner totals come before outer ones, and new headings come
// last.
void ReportRun::GroupChanges() {
  if (subgroup_field_) {
    std::string sub = GroupValue(subgroup_field_);
    std::string grp = GroupValue(group_field_);
    // Only for a change within the same group. When the group changes as well, the block below
    // prints this total, just ahead of the subtotal.
    if (sub != prev_subgroup_ && grp == prev_group_ && !prev_subgroup_.empty())
      TotalLine("* Sub-subtotal *", subsub_, false);
  }
  if (group_field_) {
    std::string grp = GroupValue(group_field_);
    if (grp != prev_group_) {
      if (subgroup_field_ && !prev_subgroup_.empty()) TotalLine("* Sub-subtotal *", subsub_, false);
      if (!prev_group_.empty()) {
        TotalLine("** Subtotal **", sub_, false);
        if (def_.group_eject) NewPage();
      } else {
        // Records before the first group value belong to no group: their values stay
        // in the grand total only.
        std::fill(sub_.begin(), sub_.end(), 0.0);
        std::fill(subsub_.begin(), subsub_.end(), 0.0);
      }
      prev_group_ = grp;
      // Forgetting the subgroup makes its heading appear again under the new group even when its
      // value is the same, as from A/X to B/X.
      prev_subgroup_.clear();
      if (!grp.empty()) {
        PrintLine("");
        PrintLine(Blanks(def_.left_margin - 1) + "** " + RTrim(def_.group_heading) + " " + grp);
        if (def_.double_spacing) PrintLine("");
      }
    }
  }
  if (subgroup_field_) {
    std::string sub = GroupValue(subgroup_field_);
    if (sub != prev_subgroup_) {
      // Values of records with a blank subgroup are dropped here, so they count in the subtotal
      // but in no sub-subtotal.
      if (prev_subgroup_.empty()) std::fill(subsub_.begin(), subsub_.end(), 0.0);
      prev_subgroup_ = sub;
      if (!sub.empty()) {
        PrintLine("");
        PrintLine(Blanks(def_.left_margin - 1) + "* " + RTrim(def_.subgroup_heading) + " " + sub);
        if (def_.double_spacing) PrintLine("");
      }
    }
  }
}

std::string ReportRun::NextMemoPiece(ColumnState& cs, int width) {
  // The next memo line is taken only when the current one is used up. An empty memo line gives a
  // row of blanks and leaves `pending` at 0, so the next call moves on; after the last line blanks
  // keep the column's place.
  if (cs.pending == 0) {
    if (cs.memo_next >= cs.memo_lines.size()) return Blanks(width);
    cs.text = RTrim(cs.memo_lines[cs.memo_next++]);
    if (cs.text.empty()) return Blanks(width);
  }
  size_t next = 0;
  std::string piece = WrapPiece(cs.text, cs.pending, width, next);
  cs.pending = next;
  return piece;
}

std::string ReportRun::ValueText(int i, const ReportColumn& col) {
  ColumnState& cs = cols_[i];
  const int w = col.width;
  // 0 marks a column without a field, and 255 one whose field name LoadReportForm did not find in
  // the table.
  if (col.field_flag == 0) return Blanks(w);
  if (col.field_flag == 255) return std::string(w, '?');
  const uint8_t f = col.field_flag;
  const char type = FieldType(f);
  switch (type) {
    case 'C': {
      cs.text = RTrim(FieldText(f));
      cs.pending = 0;
      if (cs.text.empty()) return Blanks(w);
      size_t next = 0;
      std::string piece = WrapPiece(cs.text, 0, w, next);
      // ContinuationLine goes on from here until the text is used up.
      cs.pending = next;
      return piece;
    }
    case 'D': {
      std::string d = FieldText(f);
      std::string t = RTrim(d);
      if (col.blank_when_zero && (t == "  /  /" || t == "  .  ." || t == "  -  -" || t.empty()))
        return Blanks(w);
      return Fit(d, w);
    }
    case 'N':
    case 'F': {
      double v = 0;
      std::string text;
      // Fields without decimals are held as 32-bit integers and others as doubles, so the number
      // of decimals decides how the slot is read.
      if (FieldDec(f) == 0) {
        int32_t n = LoadSlot<int32_t>(FieldAddress(f));
        v = n;
        text = std::to_string(n);
        if (col.thousands) text = FormatReportNumber(v, 0, 0, true);
      } else {
        v = LoadSlot<double>(FieldAddress(f));
        text = FormatReportNumber(v, 0, col.decimals, col.thousands);
      }
      // Added before the blank and width tests, so a value that prints as asterisks still counts.
      // Building the text is thus what does the summing, and skipping it for a record would lose
      // its amounts.
      if (col.total) {
        grand_[i] += v;
        if (!sub_.empty()) sub_[i] += v;
        if (!subsub_.empty()) subsub_[i] += v;
      }
      if (col.blank_when_zero && v == 0) return Blanks(w);
      // 12345 in a column of width 4 prints as "****" rather than as a cut number.
      if (static_cast<int>(text.size()) > w) return std::string(w, '*');
      return Blanks(w - static_cast<int>(text.size())) + text;
    }
    case 'L': {
      const bool* p = static_cast<const bool*>(FieldAddress(f));
      std::string v = (p && *p) ? "T" : (col.blank_when_zero ? " " : "F");
      if (w <= 0) return "";
      // Centred, with the odd blank on the left: width 5 gives two blanks on each side, width 4
      // gives two before and one after.
      return Blanks(w / 2) + v + Blanks(w - w / 2 - 1);
    }
    case 'M': {
      cs.memo_lines = ReportMemoLines(LoadSlot<int32_t>(FieldAddress(f)));
      cs.memo_next = 0;
      cs.pending = 0;
      return NextMemoPiece(cs, w);
    }
    default:
      return std::string(w, '?');
  }
}

std::string ReportRun::DetailLine() {
  // The first two places mark a deleted record with an asterisk.
  std::string line = Margin() + (Deleted() ? "* " : "  ");
  for (size_t i = 0; i < def_.columns.size(); ++i) {
    const ReportColumn& col = def_.columns[i];
    line += DecodePrinterCodes(col.codes_before) + ValueText(static_cast<int>(i), col);
    if (i + 1 < def_.columns.size()) line += Blanks(col.gap);
    line += DecodePrinterCodes(col.codes_after);
  }
  return line;
}

// Empty memo lines count as pending too, so blank lines inside a memo keep their place.
bool ReportRun::AnyPending() const {
  for (const ColumnState& cs : cols_)
    if (cs.pending != 0 || (cs.memo && cs.memo_next < cs.memo_lines.size())) return true;
  return false;
}

std::string ReportRun::ContinuationLine() {
  std::string line = Margin() + "  ";
  for (size_t i = 0; i < def_.columns.size(); ++i) {
    const ReportColumn& col = def_.columns[i];
    ColumnState& cs = cols_[i];
    std::string piece;
    if (cs.memo) {
      piece = NextMemoPiece(cs, col.width);
    } else if (cs.pending != 0) {
      size_t next = 0;
      piece = WrapPiece(cs.text, cs.pending, col.width, next);
      cs.pending = next;
    } else {
      // A finished column still fills its width, or the columns to its right would move left.
      piece = Blanks(col.width);
    }
    line += DecodePrinterCodes(col.codes_before) + piece + Blanks(col.gap) +
            DecodePrinterCodes(col.codes_after);
  }
  return line;
}

void ReportRun::Start(bool fresh_page, bool connect_break) {
  fresh_page_ = fresh_page;
  if (opt_.to_file) {
    int err = 0;
    if (opt_.append && dos::FileExists(opt_.file)) {
      // Appending needs an existing file and starts at its end; otherwise the file is created.
      err = dos::Open(opt_.file, dos::OpenMode::kReadWrite, file_);
      uint32_t size = 0;
      if (err == 0) err = dos::Size(file_, size);
      if (err == 0) err = dos::Seek(file_, size);
    } else {
      err = dos::Create(opt_.file, file_);
    }
    if (err != 0) {
      // A failed Size or Seek leaves the file open, and FileError does not return.
      CloseFile();
      // Access denied is a write-protected disk, unless a folder stands in the way.
      FileError(err == 5 && !dos::DirectoryExists(opt_.file) ? 150 : err);
    }
  }
  // Sent after the file is open, so the file receives this form feed as well.
  if (connect_break) Codes("<12>");
}

void ReportRun::Run() {
  rows_ = ScreenRows();
  // A page length of 66 with a bottom margin of 8 gives 58 lines. A page length of 0 turns off
  // these page breaks.
  lines_per_page_ = def_.page_length - def_.bottom_margin;
  no_pages_ = def_.page_length == 0;
  cols_.assign(def_.columns.size(), ColumnState{});
  for (size_t i = 0; i < def_.columns.size(); ++i) {
    const ReportColumn& c = def_.columns[i];
    // 0 and 255 are markers and not field numbers, so FieldType must not be asked about them.
    cols_[i].memo = c.field_flag != 0 && c.field_flag != 255 && FieldType(c.field_flag) == 'M';
    if (c.total) has_totals_ = true;
  }
  if (!opt_.to_screen) ShowReportMessage();
  Codes(opt_.precode);
  if (def_.eject_before) Codes("<12>");
  PageHeading();
  if (has_totals_) grand_.assign(def_.columns.size(), 0.0);
  std::string g = RTrim(def_.group_field);
  if (!g.empty()) {
    group_field_ = FieldNo(g);
    if (has_totals_) sub_.assign(def_.columns.size(), 0.0);
  }
  std::string sg = RTrim(def_.subgroup_field);
  // A subgroup needs a group: without one it is no subgroup.
  if (!sg.empty() && group_field_ != 0) {
    subgroup_field_ = FieldNo(sg);
    if (has_totals_ && subgroup_field_) subsub_.assign(def_.columns.size(), 0.0);
  }
  prev_group_.clear();
  prev_subgroup_.clear();
  // Nothing in this run goes to the first record: it begins where the table stands.
  while (!dEOF()) {
    GroupChanges();
    // Built even for a summary report that does not print it, because this is where the totals are
    // added up.
    std::string line = DetailLine();
    if (!def_.summary_only) {
      PrintLine(line);
      while (AnyPending()) PrintLine(ContinuationLine());
      if (def_.double_spacing) PrintLine("");
    }
    // A summary report leaves wrapped text untaken; this clears it before the next record.
    for (ColumnState& cs : cols_) {
      cs.pending = 0;
      cs.memo_lines.clear();
    }
    SKIP(1);
    // An error ends the loop, but the totals so far and the closing codes are still printed.
    if (ErrorCode() != 0) break;
  }
  // No further change of group will close the last one, so its totals are printed here, inner
  // before outer.
  if (group_field_) {
    if (subgroup_field_ && !prev_subgroup_.empty()) TotalLine("* Sub-subtotal *", subsub_, false);
    if (!prev_group_.empty()) TotalLine("** Subtotal **", sub_, false);
  }
  TotalLine("*** Total ***", grand_, true);
  Codes(opt_.postcode);
  if (def_.eject_after) Codes("<12>");
  Flush();
  if (opt_.to_screen) {
    WriteAt(1, rows_, "End of Report. Press any key to continue...");
    WaitKey("");
  }
}

void ReportRun::Cleanup() {
  CloseFile();
  // Blanking needs the stored text and position, so it has to come before they are cleared.
  BlankReportMessage();
  SetReportMessage("", 1, 1, false);
  SetReportPrinter(0);
}

}  // namespace

void InitReports() {
  RegisterReset("reports", ShutdownReports);
}

void ShutdownReports() {
  S() = ReportState{};
}

int ReportPageNumber() {
  return S().page;
}
int ReportLineNumber() {
  return S().line;
}
bool ReportWasCancelled() {
  return S().cancelled;
}

// Gives one piece padded to `width` and sets `next` to where the following piece starts, 0 at the
// end. "HELLO BIG WORLD" at width 8 gives "HELLO" with next 6, then "BIG" with next 10, then
// "WORLD" with next 0.
std::string WrapPiece(const std::string& text, size_t pos, int width, size_t& next) {
  next = 0;
  if (width <= 0 || pos >= text.size()) return Blanks(width);
  const size_t w = static_cast<size_t>(width);
  std::string piece;
  size_t after;
  if (text.size() - pos <= w) {
    return Fit(text.substr(pos), width);
  } else if (text[pos + w] == ' ') {
    piece = text.substr(pos, w);
    after = pos + w + 1;
  } else {
    size_t blank = text.rfind(' ', pos + w - 1);
    // A blank before `pos` belongs to an earlier piece. Without one in this piece, the word is
    // longer than the column and is cut at its width.
    if (blank != std::string::npos && blank >= pos) {
      piece = text.substr(pos, blank - pos + 1);
      after = blank + 1;
    } else {
      piece = text.substr(pos, w);
      after = pos + w;
    }
  }
  while (after < text.size() && text[after] == ' ') ++after;
  // When only blanks were left, this ends the text rather than asking for an empty line.
  next = after < text.size() ? after : 0;
  return Fit(piece, width);
}

std::string FormatReportNumber(double value, int width, int decimals, bool thousands) {
  // The largest double has 309 digits before the point; with 30 decimals, the sign and the point
  // it still fits.
  char buf[400];
  decimals = std::clamp(decimals, 0, 30);
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s = buf;
  if (s == "-0" || s.rfind("-0.", 0) == 0) {
    // Removes the sign of a value that rounds to zero: -0.004 with two decimals gives "0.00",
    // while "-0.50" keeps its sign.
    bool zero = s.find_first_not_of("-0.") == std::string::npos;
    if (zero) s.erase(0, 1);
  }
  size_t dot = s.find('.');
  std::string intpart = s.substr(0, dot);
  std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  if (thousands) {
    bool neg = !intpart.empty() && intpart[0] == '-';
    std::string digits = neg ? intpart.substr(1) : intpart;
    std::string grouped;
    int n = 0;
    for (size_t i = digits.size(); i-- > 0;) {
      grouped.insert(grouped.begin(), digits[i]);
      // Counts from the right and puts no separator before the first digit: 1234567 gets two, 123
      // none.
      if (++n % 3 == 0 && i > 0) grouped.insert(grouped.begin(), ThousandsSep());
    }
    intpart = (neg ? "-" : "") + grouped;
  }
  std::string r = intpart;
  if (decimals > 0) r += std::string(1, DecimalPoint()) + frac;
  // Pads on the left but never cuts: a longer number comes back whole.
  if (static_cast<int>(r.size()) < width) r = Blanks(width - static_cast<int>(r.size())) + r;
  return r;
}

std::string FindReportForm(const std::string& name) {
  return dos::FindSharedFile(DefaultExt(name, "RPT"));
}

bool LoadReportForm(const std::string& given, ReportDefinition& out) {
  const std::string name = DefaultExt(given, "RPT");
  const std::string found = FindReportForm(name);
  dos::Handle h;
  // When the search finds nothing, the plain name is opened anyway, so that the open call supplies
  // the error code.
  int err = dos::Open(found.empty() ? name : found, dos::OpenMode::kReadOnly, h);
  if (err == 2) {
    RaiseError(2, "Report form not found (" + name + "). [ReportForm]");
    return false;
  }
  if (err != 0) {
    RaiseError(err, "Error opening report format file " + name + ". [ReportForm]");
    return false;
  }
  uint32_t size = 0;
  std::string bytes;
  err = dos::Size(h, size);
  if (err == 0) {
    // A form holds at most 128 columns; a larger file is read only that far.
    size = std::min<uint32_t>(size, kReportHeaderSize + kReportDefinitionSize +
                                        (kReportMaxColumns + 1) * kReportColumnSize);
    bytes.resize(size);
    uint32_t got = 0;
    err = dos::ReadAt(h, 0, bytes.data(), size, got);
    // Cut to what was really read, so that a short file reaches the parser as short and is
    // reported from there.
    bytes.resize(got);
  }
  dos::Close(h);
  if (err != 0) {
    RaiseError(err, "Error reading report format file " + name + ". [ReportForm]");
    return false;
  }
  switch (ParseReportForm(bytes, out)) {
    case ReportParseError::kNone:
      break;
    case ReportParseError::kBadSignature:
      RaiseError(220, name + " not a KALDO report file.");
      return false;
    case ReportParseError::kTooManyColumns:
      RaiseError(220, "Too many columns in report form " + name + ". [ReportForm]");
      return false;
    case ReportParseError::kShortHeader:
    case ReportParseError::kShortDefinition:
    case ReportParseError::kShortColumns:
      RaiseError(100, "Error reading report format file " + name + ". [ReportForm]");
      return false;
  }
  const uint8_t count = FieldCount();
  for (ReportColumn& col : out.columns) {
    if (col.field_flag == 0) continue;
    // Stays 255 unless a field has exactly this name; ValueText then fills the column with
    // question marks.
    col.field_flag = 255;
    for (uint8_t f = 1; f <= count; ++f) {
      if (Field(f) == col.field_name) {
        col.field_flag = f;
        break;
      }
    }
  }
  return true;
}

void ReportForm(const std::string& options) {
  ClearError();
  S().cancelled = false;
  if (!CheckTable("ReportForm")) return;
  ReportOptions opt;
  std::string error;
  // Read before the screen is cleared: the message belongs where the cursor stood at the call.
  int con_x = con::WhereX(), con_y = con::WhereY();
  int code = ParseReportOptions(options, opt, error);
  if (code != 0) {
    RaiseError(code, error);
    return;
  }
  ReportDefinition def;
  if (!LoadReportForm(opt.form, def)) return;
  // Only the screen: no margins at the top and foot of the pages.
  if (opt.to_screen && !opt.to_print && !opt.to_file) {
    def.top_margin = 0;
    def.bottom_margin = 0;
  }
  con::Rect win = con::CurrentWindow();
  // Turns the place in the window into a screen position: x1 = 11 and cursor column 5 give column
  // 15.
  SetReportMessage(opt.message, win.x1 + con_x - 1, win.y1 + con_y - 1, opt.blink);
  SetReportPrinter(opt.printer);
  if (opt.to_screen) {
    ClearScreen();
    con::GotoXY(1, 1);
  }
  bool connect_break = false;
  if (!opt.connect) {
    S().page = opt.page;
    S().line = 1;
  } else if (S().last_page_length != 0 &&
             S().last_page_length - def.bottom_margin - 10 < S().line) {
    ++S().page;
    S().line = 1;
    connect_break = true;
  }
  const bool fresh = !opt.connect || S().line == 1;
  // Stored only after the test above, which needs the length of the report before.
  S().last_page_length = def.page_length;
  ReportRun run(opt, def);
  try {
    run.Start(fresh, connect_break);
    run.Run();
  } catch (const ReportCancelled&) {
    S().cancelled = true;
  }
  // Reached after a normal end and after a cancel, so the file is closed and the message and
  // printer are set back in both cases.
  run.Cleanup();
}

}  // namespace qv
