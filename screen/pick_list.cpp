// Pick lists over positions or table records, and the file list built on them.
#include "screen/pick_list.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/console.h"
#include "platform/kit_reset.h"
#include "platform/pc.h"
#include "screen/input_events.h"
#include "screen/screen_init.h"
#include "screen/screen_output.h"
#include "screen/screen_state.h"
#include "screen/text_helpers.h"
#include "screen/window_stack.h"
#include "table/country.h"
#include "table/errors.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv {

namespace si = screen_internal;
using si::Kit;

namespace {

// Shows a scrolling list in a frame and returns the chosen position, record number or file name.
// PickList saves the screen state, draws the frame and hands over to a ListRun, which fetches each
// line from the caller's display routine and handles keys and mouse until a choice or an exit.
// PickFile builds its lines from a directory search and calls PickList on them. All of them share
// the settings in Kit().pick, which PickFile changes for one list and then puts back. In record
// mode the display routine moves the table, so ListRun has to know at each moment where the table
// stands.
constexpr uint8_t kArrowUp = 0x18, kArrowDown = 0x19;

// Ticks elapsed since start, with a day's ticks added once the counter has started again at
// midnight.
uint32_t TicksSince(uint32_t start) {
  uint32_t now = pc::Ticks();
  return now >= start ? now - start : now + pc::kTicksPerDay - start;
}

// One run of a list. Position, colours and size are copied from the settings at construction; the
// frame flags and the sideways and letter-search switches are read from them while it runs. The
// display routine is held by reference and has to outlive the object.
class ListRun {
 public:
  ListRun(const PickDisplay& display, int32_t first, int32_t last, bool record_mode)
      : display_(display),
        first_(first),
        last_(last),
        record_mode_(record_mode),
        table_pos_(record_mode ? 1 : 0) {  // record mode starts from the top
    const auto& p = Kit().pick;
    x1_ = p.x1, y1_ = p.y1, x2_ = p.x2, y2_ = p.y2;
    // Space inside the frame: y1 = 5 and y2 = 15 give 9 rows, 6 to 14.
    rows_ = std::max(0, y2_ - y1_ - 1);
    width_ = std::max(0, x2_ - x1_ - 1);
    list_color_ = p.list_color;
    // A bar in the list's own colour could not be seen, so equal colours give an inverted bar:
    // 0x17 becomes 0x71. The blink bit is kept and the intensity bit dropped.
    bar_color_ = p.bar_color == p.list_color
                     ? static_cast<uint8_t>((p.list_color & 0x80) | ((p.list_color & 0x07) << 4) |
                                            ((p.list_color >> 4) & 0x07))
                     : p.bar_color;
  }

  // Runs the list with the bar on `start`; the chosen position, or 0, -1, -2.
  int32_t Run(int32_t start);
  int32_t table_pos() const { return table_pos_; }

 private:
  std::string Line(int32_t pos);
  void DrawLines();
  void PaintBar(bool on);
  void ShowArrows();
  void MoveTo(int32_t pos);
  // Moves the bar one line, or returns false at either end and leaves it there; the scroll loops
  // use that as their stop.
  bool Step(int dir) {
    int32_t to = bar_ + dir;
    if (to < first_ || to > last_) return false;
    MoveTo(to);
    return true;
  }
  void LetterSearch(uint8_t letter);
  void HoldScroll(int dir);

  const PickDisplay& display_;
  int32_t first_, last_;
  bool record_mode_;
  int x1_, y1_, x2_, y2_, rows_, width_;
  uint8_t list_color_, bar_color_;
  // The list position on the first visible row, and the one under the bar. MoveTo keeps the bar
  // within the visible rows.
  int32_t top_ = 0, bar_ = 0;
  int32_t table_pos_;  // record mode: position of the table's current record
};

std::string ListRun::Line(int32_t pos) {
  std::string text;
  if (record_mode_) {
    text = display_(pos - table_pos_);
    table_pos_ = pos;
  } else {
    text = display_(pos);
  }
  text = text.substr(0, 80);
  text.resize(static_cast<size_t>(width_), ' ');
  return text;
}

// Redraws all rows in the list colour, which also wipes out the bar, so the caller paints it
// again. In record mode the table is left on the last line fetched.
void ListRun::DrawLines() {
  HideMousePointer();
  for (int i = 0; i < rows_; ++i) {
    int32_t pos = top_ + i;
    // Rows past the end of a short list are blanked without calling the display routine.
    std::string text = pos <= last_ ? Line(pos) : std::string(width_, ' ');
    si::PutText(x1_ + 1, y1_ + 1 + i, text, list_color_);
  }
  ShowMousePointer();
}

// Changes attributes only; the text stays. The row comes from bar_ and top_, so the old bar has to
// be switched off before either of them changes.
void ListRun::PaintBar(bool on) {
  int row = y1_ + 1 + static_cast<int>(bar_ - top_);
  for (int c = x1_ + 1; c <= x2_ - 1; ++c) si::PutAttr(c, row, on ? bar_color_ : list_color_);
}

void ListRun::ShowArrows() {
  // The arrows take two cells of the right frame beside the last two rows, so they need at least
  // two rows and a frame style in the low four bits of the flags.
  if (rows_ < 2 || (Kit().pick.flags & 0x0F) == 0) return;
  uint8_t side = FrameStyle(Kit().pick.flags).side;
  // The cells are read first so that only the character changes and the frame keeps its colour.
  pc::Cell up = si::GetCell(x2_, y2_ - 2), down = si::GetCell(x2_, y2_ - 1);
  up.ch = top_ > first_ ? kArrowUp : side;
  down.ch = top_ + rows_ - 1 < last_ ? kArrowDown : side;
  si::PutCell(x2_, y2_ - 2, up);
  si::PutCell(x2_, y2_ - 1, down);
}

void ListRun::MoveTo(int32_t pos) {
  pos = std::clamp(pos, first_, last_);
  PaintBar(false);
  bar_ = pos;
  if (bar_ < top_ || bar_ >= top_ + rows_) {
    // Scrolls just far enough: going up, the bar lands on the first row, going down on the last.
    // With top 10, 5 rows and a move to 15, the new top is 15 - 5 + 1 = 11.
    top_ = bar_ < top_ ? bar_ : bar_ - rows_ + 1;
    DrawLines();
  }
  PaintBar(true);
}

// Looks for the next line whose first character after any blanks is the letter. It fetches lines
// through the display routine, so in record mode the table moves along; Run brings it back to the
// bar at the start of its next pass. Without a match the bar stays.
void ListRun::LetterSearch(uint8_t letter) {
  auto matches = [&](int32_t pos) {
    std::string t = LTrim(Line(pos));
    return !t.empty() && UpCaseChar(static_cast<uint8_t>(t[0])) == letter;
  };
  // A search that has run for a tick or more gives way to keys typed meanwhile.
  uint32_t started = pc::Ticks();
  auto interrupted = [&] {
    if (TicksSince(started) == 0 || !pc::KeyWaiting()) return false;
    // The typed keys are thrown away; they stop the search and do nothing else.
    FlushKeys();
    return true;
  };
  int32_t span = last_ - first_ + 1;
  for (int32_t k = 1; k <= span; ++k) {
    // Starts after the bar, wraps, and tries the bar's own line last. For positions 1 to 5 with
    // the bar on 4 the order is 5, 1, 2, 3, 4.
    int32_t pos = first_ + (bar_ - first_ + k) % span;
    if (interrupted()) return;
    if (matches(pos)) {
      MoveTo(pos);
      return;
    }
  }
}

// Scrolls once at the press and then repeats until the button is up, another event is ready or the
// list ends. The waiting event is not read here, so Run receives it.
void ListRun::HoldScroll(int dir) {
  Step(dir);
  // Keep scrolling about every two ticks while the button stays down.
  while ((MouseButtonState() & 1) && !EventReady()) {
    uint32_t t = pc::Ticks();
    while (TicksSince(t) < 2 && (MouseButtonState() & 1) && !EventReady()) IdleWait();
    if (!(MouseButtonState() & 1) || EventReady()) break;
    // Run draws the arrows once per event and is not reached while the button is held, so they are
    // updated here.
    ShowArrows();
    if (!Step(dir)) break;
  }
}

// Event loop of the list. It returns the chosen position, 0 for Esc or a right click, -1 for Left
// and -2 for Right; positions below 1 could not be told from these codes.
int32_t ListRun::Run(int32_t start) {
  const auto& p = Kit().pick;
  bar_ = std::clamp(start, first_, last_);
  // Puts the bar near the middle without leaving empty rows at the end. For 1 to 100 in 10 rows, a
  // bar on 50 gives top 45, and one on 99 gives 91, not 94. The inner max keeps the upper bound
  // from falling below first_ in a short list, as std::clamp requires.
  top_ = std::clamp<int32_t>(bar_ - rows_ / 2, first_, std::max(first_, last_ - rows_ + 1));

  // Regions: each inside row, the whole box, the scroll cells, above and below.
  PushMouse();
  // Regions are given row first and counted from 0, because PickList has switched to zero-based
  // coordinates; the PutText and PutAttr calls take column first and count from 1. Row y1 + 1 + i
  // on the screen is therefore y1 + i here.
  for (int i = 0; i < rows_; ++i)
    AddMouseRegion(kMaskItem, -(i + 1), y1_ + i, x1_, y1_ + i, x2_ - 2);
  AddMouseRegion(kMaskListBox, kRegionBox, y1_ - 1, x1_ - 1, y2_ - 1, x2_ - 1);
  if (rows_ >= 2) {
    // The same two frame cells where ShowArrows puts the arrows, which is why both depend on at
    // least two rows.
    AddMouseRegion(kMaskScroll, kRegionScrollUp, y2_ - 3, x2_ - 1, y2_ - 3, x2_ - 1);
    AddMouseRegion(kMaskScroll, kRegionScrollDown, y2_ - 2, x2_ - 1, y2_ - 2, x2_ - 1);
  }
  if (y1_ > 1) AddMouseRegion(kMaskScroll, kRegionAbove, 0, 0, y1_ - 2, pc::kColumns - 1);
  if (y2_ < pc::ScreenRows())
    AddMouseRegion(kMaskScroll, kRegionBelow, y2_, 0, pc::ScreenRows() - 1, pc::kColumns - 1);

  DrawLines();
  HideCursor();
  PaintBar(true);
  ActivateMouse();

  int32_t result = 0;
  InputEvent ev;
  for (bool done = false; !done;) {
    // Needed on each pass because redrawing and searching leave the table on the line they fetched
    // last.
    Line(bar_);  // keeps the table on the bar's record
    ShowArrows();
    ReadEvent(ev);
    if (ev.kind == EventKind::kMouse) {
      if (ev.id < 0) {
        int32_t pos = top_ + (-ev.id - 1);
        // A click on a blank row below a short list has no position and is ignored.
        if (pos > last_) continue;
        if (ev.buttons & kLeftPressed) MoveTo(pos);
        // The press has already moved the bar here; a choice takes a double click released on that
        // same line.
        if ((ev.buttons & kLeftReleased) && ev.double_click && pos == bar_) {
          result = bar_;
          done = true;
        }
      } else if (ev.id == kRegionBox) {
        if (ev.buttons & kRightPressed) done = true;
      } else if (ev.id == kRegionScrollUp || ev.id == kRegionAbove) {
        HoldScroll(-1);
      } else if (ev.id == kRegionScrollDown || ev.id == kRegionBelow) {
        HoldScroll(1);
      }
      continue;
    }
    if (ev.ch == 0) {
      switch (ev.scan) {
        case si::kScanUp:
        case si::kScanShiftTab:
          Step(-1);
          break;
        case si::kScanDown:
          Step(1);
          break;
        case si::kScanPgUp:
          // Moves line by line, so the bar first crosses the visible rows and the list scrolls
          // only after that; at the end of the list the remaining steps do nothing.
          for (int i = 0; i < rows_; ++i) Step(-1);
          break;
        case si::kScanPgDn:
          for (int i = 0; i < rows_; ++i) Step(1);
          break;
        case si::kScanHome:
          // Sets both positions directly; the redraw removes the old bar, so it need not be
          // switched off first.
          top_ = first_;
          bar_ = first_;
          DrawLines();
          PaintBar(true);
          break;
        case si::kScanEnd:
          // Walks to the end one line at a time and shows each step, so a key can stop a long list
          // on the way. The key is left waiting for the next pass.
          while (Step(1)) {
            ShowArrows();
            pc::Refresh();
            if (pc::KeyWaiting()) break;
          }
          break;
        case si::kScanLeft:
          if (p.sideways) result = -1, done = true;
          break;
        case si::kScanRight:
          if (p.sideways) result = -2, done = true;
          break;
        default:
          break;
      }
      continue;
    }
    switch (ev.ch) {
      case 13:
        result = bar_;
        done = true;
        break;
      case 27:
        done = true;
        break;
      case 9:
      case ' ':
        Step(1);
        break;
      default:
        if (p.letter_search && ev.ch > ' ') LetterSearch(UpCaseChar(ev.ch));
        break;
    }
  }
  // Leaves the table on the chosen record, which PickList then reads with RecNo.
  if (result > 0) Line(result);
  PopMouse();
  return result;
}

}  // namespace

// Accepts corners in either order and keeps them on the screen. A title longer than the inside
// widens the box to the right: x1 = 10, x2 = 20 and 15 characters give x2 = 26, but never past the
// last column.
void SetPickList(int x1, int y1, int x2, int y2, int flags, const std::string& title) {
  auto& p = Kit().pick;
  int rows = pc::ScreenRows();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  p.x1 = std::clamp(x1, 1, pc::kColumns);
  p.x2 = std::clamp(x2, 1, pc::kColumns);
  p.y1 = std::clamp(y1, 1, rows);
  p.y2 = std::clamp(y2, 1, rows);
  p.flags = flags;
  p.title = title.substr(0, 80);
  int len = static_cast<int>(p.title.size());
  if (len > p.x2 - p.x1 - 1) p.x2 = std::min(pc::kColumns, p.x1 + len + 1);
}

void SetPickColors(int list_fg, int list_bg, int bar_fg, int bar_bg) {
  Kit().pick.list_color = MakeAttr(list_fg, list_bg);
  Kit().pick.bar_color = MakeAttr(bar_fg, bar_bg);
}

PickListSettings GetPickListSettings() {
  const auto& p = Kit().pick;
  // Filled by position; the order has to match the fields of PickListSettings.
  return {p.x1,         p.y1,        p.x2,          p.y2,       p.flags,        p.title,
          p.list_color, p.bar_color, p.save_screen, p.sideways, p.letter_search};
}

void SetPickListSettings(const PickListSettings& s) {
  auto& p = Kit().pick;
  // Stored as given, without the ordering, clamping and widening that SetPickList does.
  p.x1 = s.x1, p.y1 = s.y1, p.x2 = s.x2, p.y2 = s.y2;
  p.flags = s.flags;
  p.title = s.title.substr(0, 80);
  p.list_color = s.list_color;
  p.bar_color = s.bar_color;
  p.save_screen = s.save_screen;
  p.sideways = s.sideways;
  p.letter_search = s.letter_search;
}

void SetPickSaveScreen(bool on) {
  Kit().pick.save_screen = on;
}
void SetPickSideways(bool on) {
  Kit().pick.sideways = on;
}
void SetPickLetterSearch(bool on) {
  Kit().pick.letter_search = on;
}

// Runs a list over first to last, or over the current table when start is 0; the limits passed in
// are then ignored and the result is a record number. Returns 0 when nothing was chosen or the
// table has no records to show, -1 or -2 for Left or Right, and -3 when the screen could not be
// saved.
int32_t PickList(const PickDisplay& display, int32_t first, int32_t last, int32_t start) {
  auto& p = Kit().pick;
  if (first > last) std::swap(first, last);
  bool record_mode = start == 0;
  int32_t start_pos = start;
  if (record_mode) {
    if (CheckTable("PickList") == nullptr) return 0;
    // Positions follow the table's order: count from the top to the current record.
    if (dEOF()) GoBottom();
    SKIP(0);
    int32_t rec = RecNo();
    GoTop();
    int32_t count = 0;
    // Stays 1 if the pass from the top does not meet the record that was current.
    start_pos = 1;
    while (!dEOF()) {
      ++count;
      if (RecNo() == rec) start_pos = count;
      SKIP(1);
      if (ErrorCode() != 0) break;
    }
    if (count == 0) return 0;
    // ListRun assumes in record mode that the table stands on position 1, so this has to come
    // after the counting pass.
    GoTop();
    first = 1;
    last = count;
  }

  // Saved only now, so the earlier returns have nothing to put back. From here on each way out has
  // to call restore_state.
  int cur_x = con::WhereX(), cur_y = con::WhereY();
  con::Rect saved_window = con::CurrentWindow();
  CursorShape cursor = SaveCursorShape();
  bool zero_based = ZeroBased();
  PushColors();
  SetNormalAttr(p.list_color);
  con::FullWindow();

  ScreenSave save;
  bool shadow = p.flags & kBoxShadow;
  auto restore_state = [&] {
    RestoreCursorShape(cursor);
    SetZeroBased(zero_based);
    con::Window(saved_window.x1, saved_window.y1, saved_window.x2, saved_window.y2);
    con::GotoXY(cur_x, cur_y);
    PopColors();
  };
  if (p.save_screen) {
    // The guard ends with this block, before the list and the caller's display routine run.
    NonFatalErrors guard;
    // With a shadow the saved area grows by three columns and one row, so that the shadow
    // disappears with the box.
    FillWindow(p.x1, p.y1, p.x2 + (shadow ? 3 : 0), p.y2 + (shadow ? 1 : 0), save);
    if (!save.HasBuffer()) {
      restore_state();
      return -3;
    }
  }
  SetZeroBased(true);
  DrawBox(p.y1 - 1, p.x1 - 1, p.y2 - 1, p.x2 - 1, p.flags, p.title);

  ListRun run(display, first, last, record_mode);
  int32_t result = run.Run(start_pos);
  // The run has left the table on the chosen line, so the position is exchanged for that record's
  // number.
  if (record_mode && result > 0) result = RecNo();
  if (p.save_screen) RestoreWindow(save);
  restore_state();
  return result;
}

// ---- file lists ----

namespace {

struct FileEntry {
  std::string name;  // as shown: a directory as "[name]"
  std::string info;  // size and date
  dos::FindEntry entry;
  bool directory = false;
};

// Unpacks the DOS date and time words. Date 23087 is year 45, month 1, day 15, shown as 01-15-2025
// with the century; time 27968 is 13:42, shown as 01:42p. Hours 0 and 12 both appear as 12, told
// apart by the a or p.
std::string DateTimeText(const dos::FindEntry& e, bool century) {
  int year = 1980 + (e.date >> 9), month = (e.date >> 5) & 15, day = e.date & 31;
  int hour = e.time >> 11, minute = (e.time >> 5) & 63;
  char ampm = hour < 12 ? 'a' : 'p';
  int h12 = hour % 12 == 0 ? 12 : hour % 12;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%0*d %02d:%02d%c", month, day, century ? 4 : 2,
                century ? year : year % 100, h12, minute, ampm);
  return buf;
}

// Cuts at the last dot: "A.B.TXT" becomes "A.B". A name whose only dot comes first, such as
// ".profile", is kept whole.
std::string StripExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The "No Files" box: waits for Esc or a right click in it.
void NoFilesBox() {
  const auto& p = Kit().pick;
  // Sized for its own text and not from the list's lower corner: 12 columns inside hold the 8
  // characters with two blanks on either side.
  int x1 = p.x1, y1 = p.y1, x2 = std::min(pc::kColumns, x1 + 13), y2 = y1 + 2;
  ScreenSave save;
  FillWindow(x1, y1, x2 + 2, y2 + 1, save);
  PushColors();
  SetNormalAttr(p.list_color);
  CursorShape cursor = SaveCursorShape();
  HideCursor();
  DrawBox(x1, y1, x2, y2, p.flags, "Press <Esc>");
  si::PutText(x1 + 3, y1 + 1, "No Files", p.list_color);
  PushMouse();
  AddMouseRegion(kMaskRightRelease, kRegionBox, x1, y1, x2, y2);
  ActivateMouse();
  InputEvent ev;
  // Other keys and mouse events are read and dropped.
  for (;;) {
    ReadEvent(ev);
    if (ev.kind == EventKind::kKey && ev.ch == 27) break;
    if (ev.kind == EventKind::kMouse && (ev.buttons & kRightReleased)) break;
  }
  PopMouse();
  RestoreCursorShape(cursor);
  PopColors();
  RestoreWindow(save);
}

}  // namespace

// The argument is a file mask followed by option words. Returns the full path of the chosen file,
// or an empty string when there are no files or none was chosen. The list settings are adapted to
// the entries for the call and put back at the end.
std::string PickFile(const std::string& spec_in) {
  auto& p = Kit().pick;
  std::string spec = AllTrim(spec_in);
  size_t blank = spec.find(' ');
  // The mask keeps its case: the file system's names are case-sensitive.
  std::string mask = spec.substr(0, blank);
  std::string words = blank == std::string::npos ? std::string() : UpperStr(spec.substr(blank));
  if (mask.empty()) mask = "*.*";
  // A keyword counts only at the start of a word, so one that appears inside another word is not
  // taken for an option.
  auto has = [&](const char* kw) {
    size_t at = words.find(kw);
    return at != std::string::npos && (at == 0 || words[at - 1] == ' ');
  };
  bool no_ext = has("NOEXTENSION"), size_date = has("SIZE&DATE"), add_dirs = has("ADDDIRECTORIES");
  uint8_t wanted = 0;
  if (has("READONLY")) wanted |= dos::kAttrReadOnly;
  if (has("HIDDEN")) wanted |= dos::kAttrHidden;
  if (has("SYSTEM")) wanted |= dos::kAttrSystem;
  if (has("DIRECTORY")) wanted |= dos::kAttrDirectory;
  if (has("ANYFILE")) wanted |= 63;
  bool normal = has("NORMAL");
  std::string seed;
  if (size_t at = words.find("SEED="); at != std::string::npos) {
    // Taken from the upper-cased words, which is why both names are upper-cased before they are
    // compared with it.
    seed = words.substr(at + 5);
    seed = seed.substr(0, seed.find(' '));
  }

  std::string full = dos::FullPath(mask);
  size_t slash = full.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);

  std::vector<FileEntry> entries;
  std::vector<dos::FindEntry> found;
  if (dos::FindFiles(full, wanted | dos::kAttrArchive, found) == 0) {
    for (const auto& e : found) {
      if (e.name == ".") continue;
      // Leaves out the archive bit, so a file that has only that bit set still counts as a normal
      // one.
      uint8_t low = e.attr & 0x1F;
      // Without attribute words only normal files are listed. With them a file needs at least one
      // of the wanted bits, and NORMAL adds the normal files: "HIDDEN" lists hidden files alone,
      // "HIDDEN NORMAL" both.
      bool listed = wanted == 0 ? low == 0 : ((e.attr & wanted) != 0 || (normal && low == 0));
      if (!listed) continue;
      bool is_dir = e.attr & dos::kAttrDirectory;
      entries.push_back({is_dir ? "[" + e.name + "]" : e.name, "", e, is_dir});
    }
  }
  if (add_dirs) {
    found.clear();
    if (dos::FindFiles(dir + "*.*", dos::kAttrDirectory, found) == 0)
      for (const auto& e : found)
        if ((e.attr & dos::kAttrDirectory) && e.name != ".")
          entries.push_back({"[" + e.name + "]", "", e, true});
  }
  // Has to come before the lines are built, since line and entry share one index. The order is by
  // character code, so "[" puts directories after names in capitals and before those in small
  // letters.
  std::sort(entries.begin(), entries.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });

  bool century = CenturyShown();
  // Inner width of the box. With extensions, size and a four-digit year it is 16 + 28 = 44: a
  // blank, 15 for the name, 9 for the size, a blank, 17 for date and time, and one to spare.
  int inner = (no_ext && !add_dirs) ? 10 : 16;
  if (size_date) inner += century ? 28 : 26;
  std::vector<std::string> lines;
  int32_t seed_pos = 1;
  for (size_t i = 0; i < entries.size(); ++i) {
    const FileEntry& f = entries[i];
    std::string shown = f.directory || !no_ext ? f.name : StripExtension(f.name);
    if (!seed.empty() && (UpperStr(f.name) == seed || UpperStr(shown) == seed))
      seed_pos = static_cast<int32_t>(i + 1);
    std::string line = " " + shown;
    if (size_date)
      line = " " + PadRight(shown, 15) + LongToStr(static_cast<int32_t>(f.entry.size), 9) + " " +
             DateTimeText(f.entry, century);
    lines.push_back(PadRight(line, inner) + " ");
  }

  // Copied before the box is fitted to the entries, so the caller's settings return unchanged
  // apart from the picked entry.
  si::PickState saved = p;
  p.x2 = std::min(pc::kColumns, p.x1 + inner + 1);
  int needed = static_cast<int>(entries.size()) + 2;
  // Only shrinks the box: y1 = 5, y2 = 20 and 4 entries need 6 rows, so y2 becomes 10. A longer
  // list keeps the height and scrolls.
  if (p.y2 - p.y1 + 1 > needed) p.y2 = p.y1 + needed - 1;

  std::string result;
  if (entries.empty()) {
    NoFilesBox();
  } else {
    // Positions start at 1 and the vector at 0. The start position is at least 1, so PickList does
    // not take this for a record list.
    int32_t chosen = PickList([&](int32_t pos) { return lines[pos - 1]; }, 1,
                              static_cast<int32_t>(lines.size()), seed_pos);
    if (chosen > 0) {
      const FileEntry& f = entries[chosen - 1];
      // Uses the name from the search and not the shown one, which may have brackets or lack its
      // extension.
      result = dir + f.entry.name;
      // The file is looked up again with all attribute bits allowed, so the stored entry is
      // current; if that finds nothing, the entry from the first search serves.
      std::vector<dos::FindEntry> again;
      if (dos::FindFiles(result, 63, again) == 0 && !again.empty())
        p.picked = again.front();
      else
        p.picked = f.entry;
      // Without this copy the assignment below would overwrite the new entry with the old one.
      saved.picked = p.picked;
    }
  }
  p = saved;
  return result;
}

// A reference into the shared state: the next successful PickFile or a reset changes what it
// shows, so copy it to keep it.
const dos::FindEntry& PickedFileEntry() {
  return Kit().pick.picked;
}

void InitPickLists() {
  auto& p = Kit().pick;
  // Makes repeated calls harmless: the reset routine is registered once and settings made since
  // the first call stay.
  if (p.initialised) return;
  p.initialised = true;
  RegisterReset("screen_picklists", ShutdownPickLists);
}

// Resets everything at once, the picked file entry included.
void ShutdownPickLists() {
  Kit().pick = si::PickState{};
}

}  // namespace qv
