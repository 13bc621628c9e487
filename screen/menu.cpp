// Menus read back from the screen: item detection, the bar, the key reader.
#include "screen/menu.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/console.h"
#include "platform/kit_reset.h"
#include "platform/pc.h"
#include "screen/input_events.h"
#include "screen/screen_init.h"
#include "screen/screen_output.h"
#include "screen/screen_state.h"
#include "screen/text_helpers.h"
#include "table/errors.h"

namespace qv {

namespace si = screen_internal;
using si::Kit;

namespace {

constexpr int kMaxHorizontalItems = 24;
constexpr size_t kMaxExtraKeys = 40;

// A blank or a character from 0xA9 to 0xDF ends an item. The PC character set has its box-drawing
// characters in that range, so a frame around the menu is not read as text.
bool IsItemChar(uint8_t c) {
  return (c >= 0x21 && c <= 0xA8) || (c >= 0xE0 && c <= 0xF0) || c == 0xFF;
}

// The wider test for horizontal menus: 0xA9-0xAF and 0xF1-0xFE count as part of a word here,
// though they cannot be hot keys.
bool IsWordChar(uint8_t c) {
  return (c >= 0x21 && c <= 0xAF) || c >= 0xE0;
}

// The bar and the word are kept apart because the bar is wider: in a vertical menu it fills the
// row of the rectangle, in a horizontal one it adds a cell on each side of the word.
struct Item {
  int row;         // absolute screen row
  int start, end;  // absolute columns of the bar
  int word_start;  // first column of the item's word
  int word_end;
  uint8_t hot;
  int region_id;
};

// Stops at the first character that fails in_word, so the text never runs past the word.
std::string UpperWord(int row, int from, int to, bool (*in_word)(uint8_t)) {
  std::string w;
  for (int c = from; c <= to; ++c) {
    uint8_t ch = si::GetCell(c, row).ch;
    if (!in_word(ch)) break;
    w += static_cast<char>(UpCaseChar(ch));
  }
  return w;
}

std::vector<Item> VerticalItems(int x1, int y1, int x2, int y2) {
  std::vector<Item> items;
  for (int r = y1; r <= y2; ++r) {
    // Columns start at 1, so 0 can mean that nothing was found; such a row gives no item.
    int first = 0;
    for (int c = x1; c <= x2 && !first; ++c)
      if (IsItemChar(si::GetCell(c, r).ch)) first = c;
    if (!first) continue;
    pc::Cell ref = si::GetCell(first, r);
    uint8_t hot = UpCaseChar(ref.ch);
    int different = 0;
    uint8_t marked = 0;
    // The rectangle's last column takes no part in the search: a two-column row of
    // two differently coloured characters keeps its first one.
    for (int c = first + 1; c < x2; ++c) {
      pc::Cell cell = si::GetCell(c, r);
      if (IsItemChar(cell.ch) && cell.attr != ref.attr) {
        ++different;
        marked = cell.ch;
      }
    }
    // One character coloured differently from the first becomes the hot key: Save with a bright v
    // gives V. With none, or with two or more, the first character stays.
    if (different == 1) hot = UpCaseChar(marked);
    int word_end = first;
    while (word_end + 1 <= x2 && IsItemChar(si::GetCell(word_end + 1, r).ch)) ++word_end;
    items.push_back({r, x1, x2, first, word_end, hot, 0});
  }
  return items;
}

std::vector<Item> HorizontalItems(int x1, int x2, int row) {
  std::vector<Item> items;
  int c = x1;
  while (c <= x2 && static_cast<int>(items.size()) < kMaxHorizontalItems) {
    if (!IsWordChar(si::GetCell(c, row).ch)) {
      ++c;
      continue;
    }
    int start = c;
    while (c <= x2 && IsWordChar(si::GetCell(c, row).ch)) ++c;
    int end = c - 1;
    // The cell before the word supplies the plain colour, so the first letter itself can be the
    // highlighted one.
    uint8_t before = si::GetCell(start - 1, row).attr;
    uint8_t hot = UpCaseChar(si::GetCell(start, row).ch);
    int different = 0;
    uint8_t marked = 0;
    for (int k = start; k <= end; ++k) {
      pc::Cell cell = si::GetCell(k, row);
      uint8_t up = UpCaseChar(cell.ch);
      bool item_char = (up >= 0x21 && up <= 0xA8) || (up >= 0xE0 && up <= 0xF0);
      if (item_char && cell.attr != before) {
        ++different;
        marked = up;
      }
    }
    // Exit with a bright x counts 1 and gives X; with all four letters in another colour it counts
    // 4 and keeps E.
    if (different == 1) hot = marked;
    // The bar takes one more cell on each side but stays inside the rectangle: a word in columns
    // 5-8 gets the bar 4-9.
    int bar_start = start > x1 ? start - 1 : start;
    int bar_end = end < x2 ? end + 1 : end;
    items.push_back({row, bar_start, bar_end, start, end, hot, 0});
  }
  return items;
}

// What one read of the key reader asks the menu to do.
enum class Act { kNone, kUp, kDown, kChoose, kEsc, kExit, kHotKey, kMoveTo, kExtra };

// The code is recorded even when act is kNone, so a refused Esc still shows as 27 in MenuLastKey.
struct Action {
  Act act = Act::kNone;
  uint8_t code = 0;  // MenuLastKey
  int target = -1;   // item index for kMoveTo / kChoose by mouse
  uint8_t ch = 0;    // the character for kHotKey
};

// One pass through a menu whose items were already read from the screen. Run loops over ReadKey,
// which waits and hands each event to Translate, and then moves the bar and updates the results in
// Kit().menu. The list must not be empty, since the moves divide by its size.
class MenuRun {
 public:
  // `area` is the menu's rectangle in absolute screen cells.
  MenuRun(std::vector<Item> items, bool vertical, con::Rect area)
      : items_(std::move(items)), vertical_(vertical), area_(area) {}

  void Run();

 private:
  void PaintBar(int i);
  void RemoveBar();
  void SetResults(int i);
  void RunHelp() {
    if (Kit().menu.help) Kit().menu.help();
  }
  Action ReadKey();
  Action Translate(const InputEvent& ev);
  int ItemOfRegion(int id) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].region_id == id) return static_cast<int>(i);
    return -1;
  }

  std::vector<Item> items_;
  bool vertical_;
  con::Rect area_;
  int current_ = 0;
  int bar_on_ = -1;
  // The attributes the bar covers, one for each cell from the start of item bar_on_; they apply
  // only while bar_on_ is not negative.
  std::vector<uint8_t> under_bar_;
};

void MenuRun::PaintBar(int i) {
  // The old bar must go first, so that the attributes read and saved below are the item's own and
  // not those of a bar.
  RemoveBar();
  const Item& it = items_[i];
  uint8_t color = Kit().menu.bar_color;
  // With no colour set, the low three bits of foreground and background are inverted and the bits
  // 0x88 kept: 0x07 becomes 0x70.
  if (color == 0) color = si::GetCell(it.start, it.row).attr ^ 0x77;
  under_bar_.clear();
  HideMousePointer();
  for (int c = it.start; c <= it.end; ++c) {
    under_bar_.push_back(si::GetCell(c, it.row).attr);
    si::PutAttr(c, it.row, color);
  }
  ShowMousePointer();
  bar_on_ = i;
}

void MenuRun::RemoveBar() {
  if (bar_on_ < 0) return;
  const Item& it = items_[bar_on_];
  HideMousePointer();
  for (int c = it.start; c <= it.end; ++c)
    if (static_cast<size_t>(c - it.start) < under_bar_.size())
      si::PutAttr(c, it.row, under_bar_[c - it.start]);
  ShowMousePointer();
  bar_on_ = -1;
}

void MenuRun::SetResults(int i) {
  auto& m = Kit().menu;
  const Item& it = items_[i];
  m.item = i + 1;
  m.key = it.hot;
  // The word is read from the screen again on each call, with the same character test that found
  // the item.
  m.text = UpperWord(it.row, it.word_start, it.word_end, vertical_ ? IsItemChar : IsWordChar);
}

Action MenuRun::Translate(const InputEvent& ev) {
  auto& m = Kit().menu;
  Action a;
  if (ev.kind == EventKind::kMouse) {
    if (ev.id == kRegionBox) {
      // A right release anywhere in the menu counts as the Esc key.
      if (ev.buttons & kRightReleased)
        a = m.esc_allowed ? Action{Act::kEsc, 27} : Action{Act::kNone, 27};
      return a;
    }
    int i = ItemOfRegion(ev.id);
    if (i < 0) return a;
    // A release chooses and a press only moves the bar. As TakeReport repeats the press while the
    // button is held, the bar follows a drag.
    if (ev.buttons & kLeftReleased) return {Act::kChoose, 13, i};
    if (ev.buttons & kLeftPressed) return {Act::kMoveTo, 0, i};
    return a;
  }
  if (ev.ch == 0) {
    uint8_t s = ev.scan;
    // Extra keys are matched by scan code ahead of the navigation keys, so an arrow key listed
    // there runs the routine and does not move the bar.
    if (m.extra && m.extra_keys.find(static_cast<char>(s)) != std::string::npos)
      return {Act::kExtra, s};
    if (vertical_) {
      switch (s) {
        case si::kScanUp:
        case si::kScanShiftTab:
          return {Act::kUp, 0};
        case si::kScanDown:
          return {Act::kDown, 0};
        case si::kScanLeft:
          return m.sideways ? Action{Act::kExit, kMenuLeft} : a;
        case si::kScanRight:
          return m.sideways ? Action{Act::kExit, kMenuRight} : a;
        default:
          return a;
      }
    }
    switch (s) {
      case si::kScanShiftTab:
      case si::kScanLeft:
        // In a horizontal menu kUp means the previous item and kDown the next.
        return {Act::kUp, 0};
      case si::kScanRight:
        return {Act::kDown, 0};
      default:
        break;
    }
    // Without the vertical exit setting, the keys below are ignored.
    if (!m.vertical_exit) return a;
    switch (s) {
      case si::kScanUp:
        return {Act::kExit, kMenuUp};
      case si::kScanDown:
        return {Act::kExit, kMenuDown};
      case si::kScanPgUp:
        return {Act::kExit, kMenuPgUp};
      case si::kScanPgDn:
        return {Act::kExit, kMenuPgDn};
      case si::kScanHome:
        return {Act::kExit, kMenuHome};
      case si::kScanEnd:
        return {Act::kExit, kMenuEnd};
      default:
        return a;
    }
  }
  switch (ev.ch) {
    case ' ':
    case 9:
      return {Act::kDown, ev.ch};
    case 13:
      return {Act::kChoose, 13, current_};
    case 27:
      return m.esc_allowed ? Action{Act::kEsc, 27} : Action{Act::kNone, 27};
    default: {
      // Hot keys were stored in upper case, so the typed character is raised too and either case
      // matches.
      uint8_t up = UpCaseChar(ev.ch);
      Action h{Act::kHotKey, up};
      h.ch = up;
      return h;
    }
  }
}

Action MenuRun::ReadKey() {
  auto& m = Kit().menu;
  uint32_t waited = 0;
  // Counts 18 ticks to the second, close to the PC clock's 18.2: 10 seconds give 180 ticks. A
  // timeout of 0 waits without limit.
  uint32_t limit = static_cast<uint32_t>(m.timeout) * 18;
  uint32_t last = pc::Ticks();
  InputEvent ev;
  for (;;) {
    if (!m.lock_keys_alone) pc::SetShiftFlags(pc::ShiftFlags() & ~0x20);
    // Any event ends this wait, even one that Translate ignores, so the timeout starts again from
    // zero on the next call.
    if (PollEvent(ev)) return Translate(ev);
    uint32_t now = pc::Ticks();
    // Adding up the step from each poll to the next lets the wait cross midnight, when the tick
    // count restarts.
    waited += now >= last ? now - last : now + pc::kTicksPerDay - last;
    last = now;
    // A timeout acts as the Esc key. Where Esc is not allowed it gives kNone, and Run goes on with
    // a new wait.
    if (limit && waited >= limit)
      return m.esc_allowed ? Action{Act::kEsc, 27} : Action{Act::kNone, 27};
    IdleWait();
  }
}

void MenuRun::Run() {
  auto& m = Kit().menu;
  int n = static_cast<int>(items_.size());
  // Puts the caller's regions aside; the PopMouse after the loop brings them back.
  PushMouse();
  for (int i = 0; i < n; ++i) {
    Item& it = items_[i];
    con::Rect w = con::CurrentWindow();
    // The identifier only has to be unique within this menu, since ItemOfRegion turns it back into
    // an index.
    it.region_id = vertical_ ? it.row - w.y1 + 1 : i + 1;
    int rx1 = (vertical_ ? it.start : it.word_start) - w.x1 + 1;
    int rx2 = (vertical_ ? it.end : it.word_end) - w.x1 + 1;
    int ry = it.row - w.y1 + 1;
    AddMouseRegion(kMaskItem, it.region_id, rx1, ry, rx2, ry);
  }
  {
    con::Rect w = con::CurrentWindow();
    // Added last, this region is tried first, but it accepts only a right release, so left clicks
    // pass on to the items beneath it.
    AddMouseRegion(kMaskRightRelease, kRegionBox, area_.x1 - w.x1 + 1, area_.y1 - w.y1 + 1,
                   area_.x2 - w.x1 + 1, area_.y2 - w.y1 + 1);
  }
  ActivateMouse();

  // Brings the 1-based start into range: with 4 items, 0 gives index 0 and 9 gives index 3.
  current_ = m.start < 1 ? 0 : (m.start > n ? n - 1 : m.start - 1);
  CursorShape cursor = SaveCursorShape();
  HideCursor();
  PaintBar(current_);
  SetResults(current_);
  RunHelp();
  if (m.pointer_to_bar) {
    const Item& it = items_[current_];
    SetMousePointer((it.start + it.end) / 2, it.row);
  }

  bool chosen = false, escaped = false, exit_code = false;
  while (!chosen && !escaped && !m.leave) {
    Action a = ReadKey();
    m.last_key = a.code;
    switch (a.act) {
      case Act::kUp:
        // Adding n before the remainder keeps it from going negative: with 4 items, up from index
        // 0 gives 3 % 4 = 3.
        current_ = (current_ + n - 1) % n;
        break;
      case Act::kDown:
        current_ = (current_ + 1) % n;
        break;
      case Act::kMoveTo:
        current_ = a.target;
        break;
      case Act::kChoose:
        current_ = a.target;
        chosen = true;
        break;
      case Act::kEsc:
        escaped = true;
        break;
      case Act::kExit:
        chosen = true;
        // Only a horizontal menu sets this. A sideways exit from a vertical menu ends like a
        // normal choice.
        exit_code = !vertical_;
        break;
      case Act::kHotKey:
        // When items share a hot key the first one is chosen; with no match the menu carries on.
        for (int i = 0; i < n; ++i)
          if (items_[i].hot == a.ch) {
            current_ = i;
            chosen = true;
            break;
          }
        break;
      default:
        break;
    }
    // Leaves before the bar and the results are touched, as the results are cleared below.
    if (escaped) break;
    if (bar_on_ != current_) PaintBar(current_);
    SetResults(current_);
    if (chosen) break;
    RunHelp();
    if (a.act == Act::kExtra) {
      // The routine gets an empty region list of its own, and the menu's regions are active again
      // after PopMouse.
      PushMouse();
      m.extra();
      PopMouse();
      if (m.leave) chosen = true;
    }
  }
  PopMouse();
  // After Esc the item keeps its own colours. The other two endings paint the bar again and leave
  // it on the screen.
  RemoveBar();
  if (escaped) {
    m.item = 0;
    m.key = ' ';
    m.text.clear();
  } else if (exit_code) {
    PaintBar(current_);
    SetResults(current_);
  } else {
    PaintBar(current_);
    SetResults(current_);
    // The next menu opens on the chosen item. The exit keys of a horizontal menu skip this and the
    // help call.
    m.start = current_ + 1;
    RunHelp();
  }
  RestoreCursorShape(cursor);
}

}  // namespace

// The rectangle is relative to the text window. Its cells are turned into items, and MenuRun then
// leaves the outcome in Kit().menu for MenuItem, MenuKey and MenuText.
void MenuChoice(int x1, int y1, int x2, int y2, int bar_foreground, int bar_background) {
  auto& m = Kit().menu;
  // Foreground 15 on background 1 gives 31. Passing 0 for both gives 0, which makes PaintBar
  // derive the colour from the item.
  m.bar_color = static_cast<uint8_t>(bar_foreground + 16 * bar_background);
  // Cleared here so that a request to leave an earlier menu does not end this one at once.
  m.leave = false;
  // A rectangle of one row is a horizontal menu.
  bool vertical = y1 != y2;
  if (vertical) {
    m.item = 0;
    m.key = ' ';
    m.text.clear();
  }
  con::Rect w = con::CurrentWindow();
  // Items are read only from cells on the screen.
  int ax1 = std::max(1, w.x1 + x1 - 1), ax2 = std::min(pc::kColumns, w.x1 + x2 - 1);
  // A window starting at row 5 turns y1 = 3 into screen row 7.
  int ay1 = std::max(1, w.y1 + y1 - 1), ay2 = std::min(pc::ScreenRows(), w.y1 + y2 - 1);
  std::vector<Item> items =
      vertical ? VerticalItems(ax1, ay1, ax2, ay2) : HorizontalItems(ax1, ax2, ay1);
  if (items.empty()) {
    RaiseError(254, "ERROR: No menu choices found.");
    return;
  }
  // Read before the menu starts, because ReadKey clears the 0x20 flag at each poll; the call after
  // Run puts these four bits back.
  uint8_t locks = pc::ShiftFlags() & 0xF0;
  MenuRun run(std::move(items), vertical, con::Rect{ax1, ay1, ax2, ay2});
  run.Run();
  if (!m.lock_keys_alone) pc::SetShiftFlags(locks);
}

uint8_t MenuKey() {
  return Kit().menu.key;
}
int MenuItem() {
  return Kit().menu.item;
}
const std::string& MenuText() {
  return Kit().menu.text;
}
uint8_t MenuLastKey() {
  return Kit().menu.last_key;
}
int MenuStart() {
  return Kit().menu.start;
}
void SetMenuStart(int item) {
  Kit().menu.start = item;
}

void SetMenuEscape(bool allowed) {
  Kit().menu.esc_allowed = allowed;
}
void SetMenuSideways(bool on) {
  Kit().menu.sideways = on;
}
void SetMenuVerticalExit(bool on) {
  Kit().menu.vertical_exit = on;
}
void SetMenuTimeout(int seconds) {
  // Only the low byte is kept: 300 becomes 44, and 256 becomes 0, which means no timeout.
  Kit().menu.timeout = seconds < 0 ? 0 : seconds & 0xFF;
}
void SetMenuLeave(bool on) {
  Kit().menu.leave = on;
}
bool MenuLeave() {
  return Kit().menu.leave;
}
void SetMenuHelp(MenuRoutine routine) {
  Kit().menu.help = std::move(routine);
}

void SetMenuKeys(const std::string& keys, MenuRoutine routine) {
  // Characters past the fortieth are dropped. Each one is compared with a scan code, not with a
  // typed character.
  Kit().menu.extra_keys = keys.substr(0, kMaxExtraKeys);
  Kit().menu.extra = std::move(routine);
}

void SetMenuLockKeysAlone(bool on) {
  Kit().menu.lock_keys_alone = on;
}
void SetMenuPointerToBar(bool on) {
  Kit().menu.pointer_to_bar = on;
}

void PushMenu() {
  auto& m = Kit().menu;
  try {
    m.stack.push_back(
        {m.start, m.key, m.last_key, m.item, m.text, m.esc_allowed, m.help, m.extra, m.bar_color});
  } catch (const std::bad_alloc&) {
    RaiseError(217, "Insufficient Memory [PushMenu]");
    return;
  }
  // A nested menu starts at its first item and without the outer menu's routines, while the Esc
  // setting stays as it was.
  m.start = 1;
  m.help = nullptr;
  m.extra = nullptr;
}

void PopMenu() {
  auto& m = Kit().menu;
  if (m.stack.empty()) {
    RaiseError(218, "Empty Menu Stack [PopMenu]");
    return;
  }
  si::MenuSaved s = std::move(m.stack.back());
  m.stack.pop_back();
  m.start = s.start;
  m.key = s.key;
  m.last_key = s.last_key;
  m.item = s.item;
  m.text = std::move(s.text);
  // The Esc setting goes back to its value at the push, whatever the nested menu set.
  m.esc_allowed = s.esc_allowed;
  m.help = std::move(s.help);
  m.extra = std::move(s.extra);
  m.bar_color = s.bar_color;
}

int MenuStackDepth() {
  return static_cast<int>(Kit().menu.stack.size());
}

void InitMenus() {
  auto& m = Kit().menu;
  if (m.initialised) return;
  m.initialised = true;
  // Only the starting value; SetMenuLockKeysAlone can change it afterwards.
  m.lock_keys_alone = pc::EnhancedKeyboard();
  RegisterReset("screen_menus", ShutdownMenus);
}

void ShutdownMenus() {
  // Also drops the stored routines and any menus still on the stack.
  Kit().menu = si::MenuState{};
}

}  // namespace qv
