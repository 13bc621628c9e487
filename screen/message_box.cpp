// The message box: parsing the message and the keys, drawing, waiting.
#include "screen/message_box.h"

#include <algorithm>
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

namespace qv {

namespace si = screen_internal;
using si::Kit;

namespace {

// Shows a framed box, waits for a key, a click or a timeout, and returns one byte that tells how
// it ended. Parse turns the two string arguments into a Parsed record; MessageBox sizes the box
// from it, saves the screen, colours, mouse regions and cursor, draws, then runs either the button
// loop or the key loop. Settings and the count of open boxes are shared through Kit().message. A
// no-wait box returns early with its window still pushed, and CloseOne pops it later, so pushes
// and pops have to balance on both ways out.
constexpr size_t kMaxLine = 76;
// Eighteen characters long; the literal 18 in the width, column and recolouring steps of
// MessageBox has to change with it.
const std::string kNotice = " Press any key... ";

struct Button {
  std::string text;  // blank, word, two or three blanks
  int start;         // offset in the button row
  // Upper-cased first letter of the word. It is also the value returned for the button, so two
  // buttons with the same first letter give the same result.
  uint8_t hot;
};

struct Parsed {
  std::vector<std::string> lines;
  bool centered = false;
  int timeout = 0;  // seconds, 0 none
  std::vector<Button> buttons;
  int button_row_len = 0;
  int mode = -1;  // 0-4, or -1 for a key list / buttons
  std::string key_list;
};

// Codes 0 to 5 take no column when written, so box widths come from VisibleLength and not from
// size().
bool IsColorCode(char c) {
  return static_cast<uint8_t>(c) <= 5;
}

int VisibleLength(const std::string& line) {
  return static_cast<int>(
      std::count_if(line.begin(), line.end(), [](char c) { return !IsColorCode(c); }));
}

int ColorCodes(const std::string& line) {
  return static_cast<int>(line.size()) - VisibleLength(line);
}

// Splits both arguments without touching the screen. Keywords are cut out before the message is
// split at semicolons, so they may stand in any line; blanks around them stay in the text. The
// keys argument is tried as a button list first, then as a single mode character, and is otherwise
// kept as a key list.
Parsed Parse(const std::string& message_in, const std::string& keys) {
  Parsed p;
  std::string message = message_in.substr(0, 255);
  // Keywords are found in a lower-case copy and cut from the message itself.
  for (;;) {
    size_t at = LowerStr(message).find("centertext");
    if (at == std::string::npos) break;
    message.erase(at, 10);
    p.centered = true;
  }
  {
    size_t at = LowerStr(message).find("timeout=");
    if (at != std::string::npos) {
      size_t end = at + 8;
      int seconds = 0;
      while (end < message.size() && message[end] >= '0' && message[end] <= '9') {
        // Capping after each digit holds the value at 3600, one hour, so a long run of digits
        // cannot overflow the int.
        seconds = std::min(seconds * 10 + (message[end] - '0'), 3600);
        ++end;
      }
      message.erase(at, end - at);
      p.timeout = seconds;
    }
  }
  size_t b = LowerStr(keys).find("buttons=");
  if (b != std::string::npos) {
    std::string rest = " " + keys.substr(b + 8);
    rest = AllTrim(rest);
    // Read here for the button spacing and again in ButtonRow::DrawnLength; both have to see the
    // same value or the drawn lengths no longer fit the offsets.
    bool raised = Kit().message.raised;
    size_t i = 0;
    while (i < rest.size()) {
      while (i < rest.size() && rest[i] == ' ') ++i;
      size_t j = i;
      while (j < rest.size() && rest[j] != ' ') ++j;
      if (j > i) {
        std::string word = rest.substr(i, j - i);
        // With raised buttons "Yes No" gives " Yes   " at offset 0 and " No   " at offset 7, a row
        // of 13 columns. The third blank makes room for the shadow beside the button; flat buttons
        // do with two.
        Button btn{" " + word + (raised ? "   " : "  "), p.button_row_len,
                   UpCaseChar(static_cast<uint8_t>(word[0]))};
        p.button_row_len += static_cast<int>(btn.text.size());
        p.buttons.push_back(btn);
      }
      i = j;
    }
  } else if (keys.size() == 1 && static_cast<uint8_t>(keys[0]) <= 4) {
    p.mode = keys[0];
  } else {
    p.key_list = UpperStr(keys);
  }
  // The added semicolons let one loop cut every line: "A;B" becomes ";A;B;" and yields "A" and
  // "B". An empty message still yields one empty line, so the box has at least one text row.
  std::string framed = ";" + message + ";";
  size_t start = 0;
  for (size_t k = 1; k < framed.size(); ++k) {
    if (framed[k] != ';') continue;
    p.lines.push_back(framed.substr(start + 1, k - start - 1).substr(0, kMaxLine));
    start = k;
  }
  return p;
}

// Writes a line that may hold colour codes, one character per column.
void WriteLine(int col, int row, const std::string& line) {
  // Counts the colour sets pushed by this line, so that code 0 or the end of the line can unwind
  // exactly those and no colour runs on into the next line.
  int pushed = 0;
  for (char ch : line) {
    uint8_t c = static_cast<uint8_t>(ch);
    // Read again for each character, so codes build on each other: 1 followed by 4 gives bright
    // and blinking.
    uint8_t n = NormalColor();
    if (c == 0) {
      for (; pushed > 0; --pushed) PopColors();
      continue;
    }
    if (c <= 5) {
      PushColors();
      ++pushed;
      switch (c) {
        case 1:
          SetNormalAttr(n | 0x08);
          break;
        case 2:
          SetNormalAttr(n & ~0x08);
          break;
        case 3:
          SetNormalAttr(SelectedColor());
          break;
        case 4:
          SetNormalAttr(n | 0x80);
          break;
        case 5:
          // Swaps foreground and background, keeps the blink bit and drops the intensity bit: 0x1F
          // becomes 0x71.
          SetNormalAttr(static_cast<uint8_t>((n & 0x80) | ((n & 0x07) << 4) | ((n >> 4) & 0x07)));
          break;
      }
      continue;
    }
    si::PutCell(col++, row, {c, NormalColor()});
  }
  for (; pushed > 0; --pushed) PopColors();
}

// Takes down the latest no-wait box; does nothing when none is open. The saved cursor shape is
// removed from its stack either way, which keeps that stack in step with the open count, but it is
// applied only when restore_cursor is set.
void CloseOne(bool restore_cursor) {
  auto& m = Kit().message;
  if (m.open <= 0) return;
  PopWindow();
  --m.open;
  CursorShape shape;
  bool have = !m.open_cursors.empty();
  if (have) {
    shape = m.open_cursors.back();
    m.open_cursors.pop_back();
  }
  if (restore_cursor && have) RestoreCursorShape(shape);
}

// Draws the buttons and registers their mouse areas. It keeps a reference to the button vector, so
// that vector has to outlive it.
class ButtonRow {
 public:
  ButtonRow(const std::vector<Button>& buttons, int col, int row)
      : buttons_(buttons), col_(col), row_(row) {}

  // Length without the blanks that separate buttons. " Yes   " raised is 7 - 2 = 5 columns,
  // leaving one for the shadow and one as a gap; " Yes  " flat is 6 - 1 = 5 with a gap of one.
  int DrawnLength(const Button& b) const {
    return static_cast<int>(b.text.size()) - (Kit().message.raised ? 2 : 1);
  }

  void DrawAll() {
    for (size_t i = 0; i < buttons_.size(); ++i) Draw(static_cast<int>(i), false);
  }

  void Draw(int i, bool focused) {
    const auto& m = Kit().message;
    const Button& b = buttons_[i];
    int x = col_ + b.start, len = DrawnLength(b);
    si::PutText(x, row_, b.text.substr(0, len), focused ? m.focus_color : m.other_color);
    if (!m.raised) return;
    // The focused button's shadow: a lower half block at its right end and upper half
    // blocks under it, black on the text background; blanks when the focus leaves.
    uint8_t shadow = m.text_color & 0x70;
    si::PutCell(x + len, row_,
                {static_cast<uint8_t>(focused ? 0xDC : ' '), focused ? shadow : m.text_color});
    for (int c = x + 1; c <= x + len; ++c)
      si::PutCell(c, row_ + 1,
                  {static_cast<uint8_t>(focused ? 0xDF : ' '), focused ? shadow : m.text_color});
  }

  void Region(int i) {
    const Button& b = buttons_[i];
    int x = col_ + b.start;
    // Button i gets the region id -(i + 1), so ids start at -1 and cannot be confused with an id
    // of zero or above; the event loop turns them back with -id - 1.
    AddMouseRegion(kMaskItem, -(i + 1), x, row_, x + DrawnLength(b) - 1, row_);
  }

 private:
  const std::vector<Button>& buttons_;
  int col_, row_;
};

// Tick counts start again at midnight; a current count below the start means the day has changed,
// and a day's worth of ticks is added. Valid for spans shorter than a day.
uint32_t TicksSince(uint32_t start) {
  uint32_t now = pc::Ticks();
  return now >= start ? now - start : now + pc::kTicksPerDay - start;
}

}  // namespace

uint8_t MessageBox(const std::string& message, const std::string& keys) {
  auto& m = Kit().message;
  // A box left open by a no-wait call goes first, before the cursor and the screen are saved for
  // the new one, so the new box does not save the old one as its background.
  if (m.open > 0) CloseOne(false);
  CursorShape cursor = SaveCursorShape();
  HideCursor();
  Parsed p = Parse(message, keys);
  bool has_buttons = !p.buttons.empty();
  bool notice = p.mode >= 2;

  int n = static_cast<int>(p.lines.size());
  int w = p.button_row_len;
  for (const auto& l : p.lines) w = std::max(w, VisibleLength(l));
  if (notice) w = std::max(w, 18);
  // Centres the text on an 80-column screen. For w = 20, L is 31, the text fills columns 31 to 50
  // and the frame stands at 29 and 52. At w = 76, the longest line Parse lets through, the frame
  // reaches columns 1 and 80.
  int L = 41 - (w + 1) / 2;
  // Buttons need three more rows: a blank one, the buttons and the row for their shadow.
  int h = n + (has_buttons ? 3 : 0);
  int rows = pc::ScreenRows();
  // With 25 rows and one line of text the centred top is (25 - 1 - 2) / 2 = 11 and the bottom 13.
  int top = m.row == 255 ? (rows - h - 2) / 2 : m.row;
  if (top < 1) top = 1;
  int bottom = top + h + 1;
  if (bottom > rows) {
    // A fixed row too near the bottom is moved up until the lower frame lands on the last screen
    // row.
    top = std::max(1, rows - h - 1);
    bottom = top + h + 1;
  }
  bool centre = p.centered || n == 1;

  con::Rect saved_window = con::CurrentWindow();
  int cur_x = con::WhereX(), cur_y = con::WhereY();
  PushColors();
  SetNormalAttr(m.frame_color);
  // Saves two columns and one row more than the frame covers, and has to run before DrawBox, since
  // PopWindow brings back what was there at this moment.
  PushWindow(L - 2, top, L + w + 3, bottom + 1);
  con::FullWindow();
  DrawBox(L - 2, top, L + w + 1, bottom, m.flags, m.title);
  PushMouse();
  if (!has_buttons && p.mode != 0 && p.mode != 1)
    AddMouseRegion(kMaskAnyRelease, kRegionBox, L - 2, top, L + w + 1, bottom);

  for (int r = top + 1; r <= bottom - 1; ++r)
    for (int c = L - 1; c <= L + w; ++c) si::PutCell(c, r, {' ', m.text_color});
  // WriteLine and the notice take their colour from NormalColor, so the text colour has to be set
  // before them; the PopColors on the way out undoes it.
  SetNormalAttr(m.text_color);
  for (int i = 0; i < n; ++i) {
    const std::string& line = p.lines[i];
    int col = L;
    if (centre) col = L + (w - VisibleLength(line)) / 2 + ColorCodes(line) / 2;
    WriteLine(col, top + 1 + i, line);
  }

  int button_col = centre && has_buttons ? L + (w - p.button_row_len) / 2 : L;
  ButtonRow buttons(p.buttons, button_col, top + n + 2);
  if (has_buttons) {
    buttons.DrawAll();
    for (size_t i = 0; i < p.buttons.size(); ++i) buttons.Region(static_cast<int>(i));
    AddMouseRegion(kMaskRightRelease, kRegionBox, L - 2, top, L + w + 1, bottom);
  }
  ActivateMouse();

  auto finish_window = [&] {
    con::Window(saved_window.x1, saved_window.y1, saved_window.x2, saved_window.y2);
    con::GotoXY(cur_x, cur_y);
  };

  if (p.mode == 0 || p.mode == 1) {
    finish_window();
    // Only mode 0 gives the cursor back now. In both modes the shape is also stacked below, so
    // that CloseMessage can restore it along with the screen.
    if (p.mode == 0) RestoreCursorShape(cursor);
    PopColors();
    PopMouse();
    // PopWindow is left out on this path; the count and the stacked cursor are what CloseOne needs
    // to take the box down later.
    ++m.open;
    m.open_cursors.push_back(cursor);
    // The caller goes on with a long operation that may wait for nothing: show the
    // box now.
    pc::Refresh();
    return 0;
  }

  std::string note = kNotice;
  int note_col = L + (w - 18) / 2;
  if (notice) {
    si::PutText(note_col, bottom, note, NormalColor());
    if (p.mode == 4)
      for (int c = note_col; c < note_col + 18; ++c) si::PutAttr(c, bottom, m.frame_color);
  }

  // The clock runs at about 18.2 ticks a second: 10 seconds become 182 ticks. A limit of 0 means
  // no timeout.
  uint32_t limit = static_cast<uint32_t>(p.timeout) * 182 / 10;
  uint32_t started = pc::Ticks();
  uint8_t result = 0;
  InputEvent ev;
  if (has_buttons) {
    int nb = static_cast<int>(p.buttons.size());
    int focus = 0;
    buttons.Draw(focus, true);
    auto move_focus = [&](int to) {
      buttons.Draw(focus, false);
      // Adding nb makes both ends wrap: with three buttons -1 becomes 2 and 3 becomes 0.
      focus = (to + nb) % nb;
      buttons.Draw(focus, true);
    };
    for (bool done = false; !done;) {
      if (!PollEvent(ev)) {
        if (limit && TicksSince(started) >= limit) {
          // A timeout here gives the same result as Esc, while the key loop below returns 0 for
          // it.
          result = 27;
          break;
        }
        IdleWait();
        continue;
      }
      if (ev.kind == EventKind::kMouse) {
        if (ev.id == kRegionBox) {
          if (ev.buttons & kRightReleased) result = 27, done = true;
        } else if (ev.id < 0 && -ev.id <= nb) {
          if (ev.buttons & kLeftReleased) {
            // The focus moves first, so the result is taken from the button that was clicked and
            // not from the one focused before.
            move_focus(-ev.id - 1);
            result = p.buttons[focus].hot;
            done = true;
          } else if (ev.buttons & kLeftPressed) {
            move_focus(-ev.id - 1);
          }
        }
        continue;
      }
      if (ev.ch == 0) {
        if (ev.scan == si::kScanLeft || ev.scan == si::kScanShiftTab) move_focus(focus - 1);
        if (ev.scan == si::kScanRight) move_focus(focus + 1);
        continue;
      }
      switch (ev.ch) {
        case 9:
        case ' ':
          move_focus(focus + 1);
          break;
        case 13:
          result = p.buttons[focus].hot;
          done = true;
          break;
        case 27:
          result = 27;
          done = true;
          break;
        default: {
          // The first button with this letter wins; other characters are ignored and the loop goes
          // on waiting.
          uint8_t up = UpCaseChar(ev.ch);
          for (int i = 0; i < nb && !done; ++i)
            if (p.buttons[i].hot == up) {
              move_focus(i);
              result = up;
              done = true;
            }
        }
      }
    }
  } else {
    uint32_t last_scroll = pc::Ticks();
    for (bool done = false; !done;) {
      if (!PollEvent(ev)) {
        if (limit && TicksSince(started) >= limit) {
          result = 0;
          break;
        }
        if (p.mode == 3 && TicksSince(last_scroll) >= 3) {
          // Moves the first character to the end every three ticks, so the length stays 18 and the
          // notice circles in place.
          note = note.substr(1) + note[0];
          si::PutText(note_col, bottom, note, m.text_color);
          last_scroll = pc::Ticks();
        }
        IdleWait();
        continue;
      }
      // A mouse event counts as a blank. It therefore ends the box in the notice modes or with an
      // empty key list, but with a list of keys only if that list holds a blank.
      uint8_t key;
      if (ev.kind == EventKind::kMouse)
        key = ' ';
      else
        key = ev.ch == 0 ? static_cast<uint8_t>(ev.scan + 128) : UpCaseChar(ev.ch);
      if (notice || p.key_list.empty() ||
          p.key_list.find(static_cast<char>(key)) != std::string::npos) {
        result = key;
        done = true;
      }
    }
  }

  // Undoes the setup: text window and cursor position, cursor shape, colours, saved screen, mouse
  // regions. Each pop here matches one push made before the drawing.
  finish_window();
  RestoreCursorShape(cursor);
  PopColors();
  PopWindow();
  PopMouse();
  return UpCaseChar(result);
}

void SetMessageBox(int row, int flags, const std::string& title) {
  auto& m = Kit().message;
  // Kept as given; MessageBox reads 255 as "centre" and corrects rows that do not fit when it
  // draws.
  m.row = row;
  m.flags = flags;
  m.title = title.substr(0, 80);
}

void SetMessageColors(int frame_fg, int frame_bg, int text_fg, int text_bg) {
  Kit().message.frame_color = MakeAttr(frame_fg, frame_bg);
  Kit().message.text_color = MakeAttr(text_fg, text_bg);
}

void SetMessageButtonColors(int focus_fg, int focus_bg, int other_fg, int other_bg) {
  Kit().message.focus_color = MakeAttr(focus_fg, focus_bg);
  Kit().message.other_color = MakeAttr(other_fg, other_bg);
}

void SetRaisedButtons(bool on) {
  Kit().message.raised = on;
}

void CloseMessage() {
  CloseOne(true);
}

int MessagesOpen() {
  return Kit().message.open;
}

MessageBoxSettings GetMessageBoxSettings() {
  const auto& m = Kit().message;
  // Filled by position, so the order has to follow the fields of MessageBoxSettings; exchanged
  // colours would compile without a warning.
  return {m.row,        m.flags,       m.title,       m.frame_color,
          m.text_color, m.focus_color, m.other_color, m.raised};
}

void SetMessageBoxSettings(const MessageBoxSettings& s) {
  auto& m = Kit().message;
  m.row = s.row;
  m.flags = s.flags;
  m.title = s.title.substr(0, 80);
  m.frame_color = s.frame_color;
  m.text_color = s.text_color;
  m.focus_color = s.focus_color;
  m.other_color = s.other_color;
  m.raised = s.raised;
}

void InitMessageBox() {
  auto& m = Kit().message;
  // A second call changes nothing, so a raised setting made after the first one is kept.
  if (m.initialised) return;
  m.initialised = true;
  m.raised = IsColorDisplay();
  RegisterReset("screen_message", ShutdownMessageBox);
}

// Replaces the whole state, including the open count and the stacked cursor shapes, without
// popping any window.
void ShutdownMessageBox() {
  Kit().message = si::MessageState{};
}

}  // namespace qv
