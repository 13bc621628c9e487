/*
 * Runs the input loop for the fields of the current level. ReadGets draws them, gives each a mouse
 * region and calls EditField with a field number until it answers kNextEnd. EditField fills one
 * edit text from the variable, and HandleKey or HandleMouse turns an event into a new cursor
 * position, an edit or a way of leaving. FinishLeave then checks and stores the text and picks the
 * next field, or returns 0 to stay. The caller's procedures steer all this through shared flags in
 * Forms(), and they may empty the table, so entries are looked up again after such a call.
 */
#include "forms/read_gets.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "forms/draw_get.h"
#include "forms/forms_state.h"
#include "forms/get_table.h"
#include "forms/key_procs.h"
#include "forms/picture.h"
#include "platform/console.h"
#include "platform/pc.h"
#include "screen/input_events.h"
#include "screen/screen_output.h"
#include "screen/text_helpers.h"
#include "table/country.h"
#include "table/errors.h"
#include "table/memo_hooks.h"

namespace qv {

// ---- shared values ----
int8_t GetExitCode() {
  return Forms().exit_code;
}
// Outside a running ReadGets there is no edit text, so callers get a spare string and the
// reference stays usable.
std::string& EditBuffer() {
  FormsState& s = Forms();
  return s.edit_buffer != nullptr ? *s.edit_buffer : s.no_edit;
}
uint8_t CurrentGet() {
  return Forms().current_get;
}
bool ValidOK() {
  return Forms().valid_ok;
}
void SetValidOK(bool ok) {
  Forms().valid_ok = ok;
}
bool RedrawGets() {
  return Forms().redraw;
}
void SetRedrawGets(bool on) {
  Forms().redraw = on;
}
bool ExitGets() {
  return Forms().exit_gets;
}
void SetExitGets(bool on) {
  Forms().exit_gets = on;
}
bool SkipGet() {
  return Forms().skip_get;
}
void SetSkipGet(bool on) {
  Forms().skip_get = on;
}
uint8_t SGNextField() {
  return Forms().sg_next;
}
void SetSGNextField(uint8_t n) {
  Forms().sg_next = n;
}
bool FieldChanged() {
  return Forms().field_changed;
}
bool InsertMode() {
  return Forms().insert_mode;
}
void SetInsertMode(bool on) {
  Forms().insert_mode = on;
  SetInsertCursor(on);
}

namespace {

constexpr int kNextEnd = -1;

// How a field is being left.
enum class Leave {
  kNone,
  kForward,
  kBackward,
  kFirst,     // Ctrl-R
  kLast,      // Ctrl-C
  kToGet,     // a mouse click in another field
  kEndForm,   // Ctrl-W, PgDn, PgUp: checks, then the form ends with end_code
  kAbandon,   // Ctrl-Q, Escape: stored without checks, the form ends with end_code
  kSkip,      // SkipGet: forward without checks
  kExitGets,  // a procedure ended the form: stored, -1
};

// Runs a procedure on a fresh GET level, restoring what the loop relies on afterwards.
// Returns false when no level could be opened (the procedure is then not run).
bool CallProc(const GetProc& proc) {
  FormsState& s = Forms();
  if (!proc) return false;
  // A procedure may run its own ReadGets, which overwrites the exit code, the current GET and the
  // last key; these copies are put back afterwards.
  int8_t code = s.exit_code;
  uint8_t cur = s.current_get;
  uint8_t last = LastKey();
  int level = s.level;
  // These three are answers from the procedure and are not restored: cleared here, they show after
  // the call what it asked for.
  s.redraw = false;
  s.exit_gets = false;
  s.skip_get = false;
  PushGets();  // beyond six levels this raises 220 and nothing is run
  if (s.level == level) return false;
  struct Restore {
    FormsState& s;
    int level;
    int8_t code;
    uint8_t cur, last;
    ~Restore() {
      // Levels that the procedure left open are emptied and closed too, also when it throws.
      while (s.level > level) {
        ClearGets();
        PopGets();
      }
      s.exit_code = code;
      s.current_get = cur;
      SetLastKey(last);
    }
  } restore{s, level, code, cur, last};
  proc();
  return true;
}

// One object serves a whole ReadGets call. EditField resets the state of the field, while the
// clicked column and target carry over from one field to the next.
class FormRun {
 public:
  explicit FormRun(int count) : count_(count) {}

  // Edits GET n; returns the next GET number or kNextEnd.
  int EditField(int n);

  std::string edit;  // the level's edit text (EditBuffer)

 private:
  FormsState& s = Forms();
  int count_;
  int n_ = 0;
  // 0-based edit position; -1 and ew_ are allowed for a moment and mean leaving backward or
  // forward.
  int pos_ = 0;
  int ew_ = 1;
  bool first_key_ = true;
  bool edited_ = false;
  bool choice_started_ = false;
  bool kept_ = false;  // the last leave was refused: wait for a key before the next
  int choice_ = 0;
  int mouse_col_ = 0;  // window column of the click that brought us here, 0 none
  int target_get_ = 0;
  // The exit code for the form: 0 for Ctrl-End, -1 for PgDn, -2 for PgUp, 1 for Ctrl-Q, 2 for
  // Escape or the right button.
  int8_t end_code_ = 0;
  std::string filled_;  // the text the field was filled with from its variable
  bool stale_ = false;  // the edit text is not drawn from stale_from_ on
  int stale_from_ = 0;

  GetEntry& G() { return *GetAt(n_); }
  bool Literal(int i) { return IsLiteralAt(G(), i); }
  void Fill() {
    edit = EditText(G());
    filled_ = edit;
  }
  // Draws the edit text from position `from` on; while more keys are waiting (typing
  // ahead, a paste) the drawing is put off and done once for all of them.
  void Redraw(int from = 0) {
    // The earliest put-off position wins, so one later drawing covers all pending changes.
    from = stale_ ? std::min(stale_from_, from) : from;
    if (pc::KeysPending()) {
      stale_ = true;
      stale_from_ = from;
      return;
    }
    DrawPending(from);
  }
  void DrawPending(int from) {
    stale_ = false;
    DrawEditText(n_, edit, GetLook::kActive, from);
  }
  void DrawPending() {
    if (stale_) DrawPending(stale_from_);
  }
  void Normalise() {
    // Procedures can change the text through EditBuffer, so its length is restored before the
    // literals, which are placed only within the text.
    edit.resize(static_cast<size_t>(ew_), ' ');
    edit = PutLiterals(G(), edit);
  }
  void StoreIfChanged() {
    // An untouched field is not parsed back, as its text can hold less than the variable: 1.2345
    // shown with 2 decimals would come back rounded, and the stars of an overflow are no number at
    // all.
    if (edit != filled_) StoreBack(G(), edit);
  }
  // Scrolls a scrolling field so that the cursor's position is among its columns.
  void FollowCursor() {
    GetEntry& g = G();
    if (g.scroll_length <= 0 || pos_ < 0 || pos_ >= ew_) return;
    const int shown = g.ShownWidth();
    int from = g.shown_from;
    if (pos_ < from) from = pos_;
    // With 10 columns shown from 0, position 12 gives 3, so positions 3 to 12 are visible.
    if (pos_ >= from + shown) from = pos_ - shown + 1;
    from = std::clamp(from, 0, std::max(0, ew_ - shown));
    if (from == g.shown_from) return;
    g.shown_from = from;
    Redraw(from);
  }
  int StretchEnd(int from) {
    int e = from;
    while (e < ew_ && !Literal(e)) ++e;
    return e;  // one past the last position of the stretch
  }
  void DeleteAt(int p);
  void InsertAt(int p, char c);
  bool TypeChar(uint8_t c);
  void EnterNumeric(uint8_t key_before);
  bool CheckRange();
  void RangeMessage();
  bool CheckRequired(bool date_time_ok);
  int FinishLeave(Leave how);
  Leave HandleKey(uint8_t code, bool extended, uint8_t key_before);
  Leave HandleMouse(const InputEvent& ev);
  void EditMemoField();
  Leave RunKeyProc(uint8_t scan);
};

void FormRun::DeleteAt(int p) {
  if (p < 0 || p >= ew_ || Literal(p)) return;
  // Deleting at 0 in "12/34" gives "2 /34": the stretch ends at the slash and a blank fills its
  // end.
  int e = StretchEnd(p);
  for (int i = p; i < e - 1; ++i) edit[static_cast<size_t>(i)] = edit[static_cast<size_t>(i + 1)];
  edit[static_cast<size_t>(e - 1)] = ' ';
  s.field_changed = true;
  Redraw(p);
}

void FormRun::InsertAt(int p, char c) {
  int e = StretchEnd(p);
  // Moves from the right end so that no character is overwritten before it is copied. The last one
  // of the stretch drops out: 9 inserted at 0 in "12/34" gives "91/34".
  for (int i = e - 1; i > p; --i) edit[static_cast<size_t>(i)] = edit[static_cast<size_t>(i - 1)];
  edit[static_cast<size_t>(p)] = c;
}

bool IsNumber(uint8_t c) {
  return (c >= '0' && c <= '9');
}
bool IsWordChar(uint8_t c) {
  return IsNumber(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128;
}

// Character entry; returns true when the cursor moved past the last column.
bool FormRun::TypeChar(uint8_t c) {
  GetEntry& g = G();
  // Only a character typed as the first event clears the field; a cursor key or click before it
  // has already ended first_key_ and keeps the value.
  if (first_key_ && (g.function_code == 'K' || g.clear_on_type)) {
    edit.assign(static_cast<size_t>(ew_), ' ');
    Normalise();
    Redraw();
  }
  int accepted = CharTest(g, pos_, c);
  if (accepted < 0) {
    Beep();
    return false;
  }
  char point = DecimalPoint();
  if (g.type == kGetReal) {
    size_t dp = edit.find(point);
    size_t minus = edit.find('-');
    if (c == static_cast<uint8_t>(point)) {
      if (g.decimals == 0 || (dp != std::string::npos && pos_ >= static_cast<int>(dp) + 2)) {
        Beep();
        return false;
      }
    } else if (c == '-') {
      bool after_point = dp != std::string::npos && pos_ >= static_cast<int>(dp) + 1;
      bool near_minus = minus != std::string::npos && pos_ - static_cast<int>(minus) >= 0 &&
                        pos_ - static_cast<int>(minus) <= 1;
      // A minus is taken at position 0, or on or just behind an existing minus, and not behind the
      // decimal point.
      if (after_point || (pos_ != 0 && !near_minus)) {
        Beep();
        return false;
      }
    }
  }
  s.field_changed = true;
  edited_ = true;
  if (s.insert_mode) {
    InsertAt(pos_, static_cast<char>(accepted));
  } else {
    edit[static_cast<size_t>(pos_)] = static_cast<char>(accepted);
  }
  Redraw(pos_);
  ++pos_;
  if (g.type == kGetReal && c == static_cast<uint8_t>(point) && g.decimals > 0) {
    // Typing the point lines the number up: in 8 columns with 2 decimals, 12 becomes "   12.00"
    // and the cursor goes to position 6, the first decimal.
    std::string lead = AllTrim(edit.substr(0, static_cast<size_t>(pos_ - 1)));
    std::string text;
    // A lone minus before the point reads as zero and would lose its sign in RealToStr, so this
    // text is built by hand: "-.00" at the right end.
    if (lead == "-" && StrToReal(edit) == 0.0)
      text = PadLeft("-" + std::string(1, point) + std::string(g.decimals, '0'), ew_);
    else
      text = RealToStr(StrToReal(edit), ew_, g.decimals);
    if (static_cast<int>(text.size()) <= ew_) {
      edit = text;
      pos_ = ew_ - g.decimals;
      Redraw();
    }
  }
  return pos_ >= ew_;
}

void FormRun::EnterNumeric(uint8_t key_before) {
  GetEntry& g = G();
  if (!IsNumericType(g.type) || !edited_) return;
  std::string text = edit;
  // When Enter directly follows a typed character, what stands from the cursor on is left over
  // from the old value. Typing 25 over "  100" makes "25100", and Enter cuts it to 25; after Left
  // or Right the whole text counts.
  if (key_before != kFkRight && key_before != kFkBackspace && key_before != kFkHome &&
      key_before != kFkEnd && key_before != kFkLeft)
    text = text.substr(0, static_cast<size_t>(std::clamp(pos_, 0, ew_)));
  std::string out = g.type == kGetReal ? RealToStr(StrToReal(text), ew_, g.decimals)
                                       : LongToStr(StrToLong(text), ew_);
  if (static_cast<int>(out.size()) <= ew_) edit = out;
  Redraw();
}

bool FormRun::CheckRange() {
  GetEntry& g = G();
  if (!g.range_active) return true;
  switch (g.type) {
    case kGetByte:
    case kGetDate:
    case kGetTime:
    case kGetReal:
    case kGetWord:
    case kGetInteger:
    case kGetSignedByte:
    case kGetLong: {
      double v, lo, hi;
      if (g.type == kGetDate) {
        v = DateValue(edit), lo = DateValue(g.range_low), hi = DateValue(g.range_high);
      } else if (g.type == kGetTime) {
        v = TimeValue(edit), lo = TimeValue(g.range_low), hi = TimeValue(g.range_high);
      } else {
        v = StrToReal(edit), lo = StrToReal(g.range_low), hi = StrToReal(g.range_high);
      }
      return v >= lo && v <= hi;
    }
    default:
      // For other types the low bound is a set of allowed first characters: "ABC" accepts a text
      // that starts with B.
      return !edit.empty() && g.range_low.find(edit[0]) != std::string::npos;
  }
}

void FormRun::RangeMessage() {
  DrawPending();
  GetEntry& g = G();
  std::string msg = "Range = " + g.range_low;
  if (g.type != kGetChar) msg += " to " + g.range_high;
  msg += "   Press any key...";
  int row = ZeroBased() ? 2 : 1;
  std::vector<pc::Cell> saved(pc::kColumns);
  for (int c = 0; c < pc::kColumns; ++c) saved[static_cast<size_t>(c)] = pc::CellAt(c, row - 1);
  uint8_t attr = NormalColor();
  HideMousePointer();
  for (int c = 0; c < pc::kColumns; ++c) pc::CellAt(c, row - 1) = {' ', attr};
  for (size_t i = 0; i < msg.size() && 18 + i < static_cast<size_t>(pc::kColumns); ++i)
    pc::CellAt(static_cast<int>(18 + i), row - 1) = {static_cast<uint8_t>(msg[i]), attr};
  ShowMousePointer();
  WaitKey("");
  // Keys typed ahead are dropped, so they do not land in the refused field.
  FlushKeys();
  HideMousePointer();
  for (int c = 0; c < pc::kColumns; ++c) pc::CellAt(c, row - 1) = saved[static_cast<size_t>(c)];
  ShowMousePointer();
}

bool FormRun::CheckRequired(bool date_time_ok) {
  GetEntry& g = G();
  if (!g.required) return true;
  switch (g.type) {
    case kGetChar:
    case kGetLogical:
      return !edit.empty() && edit[0] != ' ';
    case kGetDate:
    case kGetTime:
      // DateCheck passes a blank date, so this is where a required one is refused.
      return date_time_ok && edit.find(' ') == std::string::npos;
    case kGetMemo:
    case kGetDisplay:
      return true;
    default:
      // Literals do not count as input: a field showing only the "-" of its template is still
      // empty.
      for (int i = 0; i < ew_; ++i)
        if (edit[static_cast<size_t>(i)] != ' ' && !Literal(i)) return true;
      return false;
  }
}

// The checks and the move to the next field; kNone from the checks keeps the field.
int FormRun::FinishLeave(Leave how) {
  GetEntry& g = G();
  bool checks = how != Leave::kAbandon && how != Leave::kSkip && how != Leave::kExitGets;
  if (checks) {
    bool dt_ok = true;
    // The date or time text is completed first, as the range test and the procedure work on the
    // completed text.
    if (g.type == kGetDate) dt_ok = DateCheck(edit);
    if (g.type == kGetTime) dt_ok = TimeCheck(edit, g.decimals != 0);
    if (g.type == kGetDate || g.type == kGetTime) {
      Normalise();
      Redraw();
    }
    if (dt_ok && !CheckRange()) {
      Beep();
      pos_ = 0;
      if (s.range_message) RangeMessage();
      return 0;
    }
    if (!dt_ok || !CheckRequired(dt_ok)) {
      Beep();
      pos_ = 0;
      return 0;
    }
    if (g.valid) {
      // Preset to true, so a procedure that never touches it accepts the value. While it runs the
      // variable still holds the old value; the new text is in EditBuffer.
      s.valid_ok = true;
      CallProc(g.valid);
      // The procedure may have emptied the table; g would then refer to an entry that is gone.
      if (GetAt(n_) == nullptr) return kNextEnd;
      Normalise();
      if (s.redraw) DrawGets(GetLook::kGet);
      Redraw();
      // A refusal wins over ExitGets and SkipGet, which are looked at only below.
      if (!s.valid_ok) {
        pos_ = 0;
        return 0;
      }
    }
    if (s.exit_gets)
      how = Leave::kExitGets, s.exit_code = -1;
    else if (s.skip_get)
      how = Leave::kSkip;
  }
  StoreIfChanged();
  g.shown_from = 0;  // a field that is not edited shows the start of its value
  DrawGet(n_, GetLook::kGet);

  int next;
  bool ending = false;
  switch (how) {
    case Leave::kBackward:
      next = n_ - 1;
      break;
    case Leave::kFirst:
      next = 1;
      break;
    case Leave::kLast:
      next = count_;
      break;
    case Leave::kToGet:
      next = target_get_;
      break;
    case Leave::kEndForm:
    case Leave::kAbandon:
      s.exit_code = end_code_;
      ending = true;
      next = kNextEnd;
      break;
    case Leave::kExitGets:
      s.exit_code = -1;
      ending = true;
      next = kNextEnd;
      break;
    default:
      next = n_ + 1;
      break;
  }
  if (!ending) {
    if (s.sg_next > count_) {
      int sg = s.sg_next;
      s.sg_next = 0;
      RaiseError(212, "SGNextField = " + std::to_string(sg) + "\r\nValid Range = 1.." +
                          std::to_string(count_) + " [ReadGets]");
      return kNextEnd;
    }
    // A field asked for through SGNextField overrides the one the key chose, but not the end of
    // the form.
    if (s.sg_next != 0) next = s.sg_next;
    // Going back from the first field ends the form with -2, going on from the last with 0.
    if (next < 1) {
      s.exit_code = -2;
      next = kNextEnd;
    } else if (next > count_) {
      s.exit_code = 0;
      next = kNextEnd;
    }
  }
  s.sg_next = 0;
  return next;
}

void FormRun::EditMemoField() {
  DrawPending();
  GetEntry& g = G();
  int32_t block = 0;
  std::memcpy(&block, g.target.ptr, sizeof block);
  std::string options = g.has_template ? g.tmpl : std::string();
  const MemoHooks& hooks = GetMemoHooks();
  int level = s.level;
  PushGets();  // beyond six levels this raises 220 and nothing is run
  if (s.level == level) return;
  PushMouse();
  struct Restore {
    FormsState& s;
    int level;
    ~Restore() {
      PopMouse();
      while (s.level > level) {
        ClearGets();
        PopGets();
      }
    }
  };
  {
    // This block closes the nested level and its mouse regions before the form's field is filled
    // and drawn again.
    Restore restore{s, level};
    if (hooks.EditMemo != nullptr) hooks.EditMemo(block, options);
  }
  // The number goes back at once, since StoreBack stores nothing for memo fields.
  std::memcpy(g.target.ptr, &block, sizeof block);
  Fill();
  Redraw();
}

Leave FormRun::RunKeyProc(uint8_t scan) {
  GetProc proc = KeyProc(scan);
  if (!proc) return Leave::kNone;
  DrawPending();  // the procedure may show itself over the form
  CallProc(proc);
  if (GetAt(n_) == nullptr) return Leave::kExitGets;
  s.current_get = static_cast<uint8_t>(n_);
  if (s.redraw) DrawGets(GetLook::kGet);
  Normalise();
  Redraw();
  SetInsertCursor(s.insert_mode);
  ShowCursor();
  if (s.exit_gets) return Leave::kExitGets;
  if (s.skip_get) return Leave::kSkip;
  return Leave::kNone;
}

Leave FormRun::HandleMouse(const InputEvent& ev) {
  if (ev.id == kRegionBox) {
    if ((ev.buttons & kRightReleased) && EscapeEnabled()) {
      SetLastKey(kFkEscape);
      end_code_ = 2;
      return Leave::kAbandon;
    }
    return Leave::kNone;
  }
  if (ev.id >= 0 || -ev.id > count_) return Leave::kNone;
  int m = -ev.id;
  GetEntry& g = G();
  if (m == n_) {
    const int view = g.scroll_length > 0 ? g.shown_from : 0;
    // Field column 10, first shown position 5 and a click in column 14 give position 9.
    pos_ = std::clamp(ev.win_col - g.field_col + view, 0, ew_ - 1);
    return Leave::kNone;
  }
  // Both values outlast this field: if the checks let it go, EditField enters the target and uses
  // the column to place the cursor.
  target_get_ = m;
  mouse_col_ = ev.win_col;
  return Leave::kToGet;
}

Leave FormRun::HandleKey(uint8_t code, bool extended, uint8_t key_before) {
  GetEntry& g = G();
  bool memo = g.type == kGetMemo;
  bool display = g.type == kGetDisplay;
  bool choice = g.function_code == 'M';
  // A choice field holds one of its choices or what it came with: only the blank key
  // changes it, so no deleting or blanking key (Del is an extended key) reaches it.
  bool editing = !memo && !display && !choice;
  if (choice && !extended) {
    switch (code) {
      case ' ':
        edit = NextChoice(g.tmpl, edit, choice_, !choice_started_, ew_);
        choice_started_ = true;
        s.field_changed = true;
        edited_ = true;
        Redraw();
        return Leave::kNone;
      case kFkUp:
      case kFkEnter:
      case kFkPgDn:
      case kFkPgUp:
      case kFkCtrlEnd:
      case kFkDown:
      case kFkEscape:
        break;
      default:
        return Leave::kNone;
    }
  }
  switch (code) {
    case kFkBackspace:
      if (editing && pos_ > 0) {
        // Literals to the left are stepped over: from position 3 in "12/34" the 2 is deleted.
        int p = pos_ - 1;
        while (p >= 0 && Literal(p)) --p;
        if (p >= 0) {
          pos_ = p;
          DeleteAt(p);
        }
      }
      return Leave::kNone;
    case kFkLeft:
      // The main loop steps over literals only to the right, so moving left has to skip them here.
      --pos_;
      while (pos_ >= 0 && Literal(pos_)) --pos_;
      return pos_ < 0 ? Leave::kBackward : Leave::kNone;
    case kFkRight:
      if (memo) return Leave::kForward;
      ++pos_;
      return Leave::kNone;  // the loop steps over literals and leaves past the end
    case kFkUp:
      return Leave::kBackward;
    case kFkDown:
      return Leave::kForward;
    case kFkEnter:
    case kFkCtrlJ:
      EnterNumeric(key_before);
      return Leave::kForward;
    case kFkHome:
      pos_ = 0;
      return Leave::kNone;
    case kFkEnd: {
      if (memo) return Leave::kNone;
      size_t last = edit.find_last_not_of(' ');
      pos_ = last == std::string::npos ? 0 : std::min<int>(static_cast<int>(last) + 1, ew_ - 1);
      while (pos_ > 0 && Literal(pos_)) --pos_;
      return Leave::kNone;
    }
    case kFkCtrlR:
      return Leave::kFirst;
    case kFkCtrlC:
      return Leave::kLast;
    case kFkCtrlEnd:
      end_code_ = 0;
      return Leave::kEndForm;
    case kFkPgDn:
      end_code_ = -1;
      return Leave::kEndForm;
    case kFkPgUp:
      end_code_ = -2;
      return Leave::kEndForm;
    case kFkCtrlQ:
      end_code_ = 1;
      return Leave::kAbandon;
    case kFkEscape:
      if (!EscapeEnabled()) return Leave::kNone;
      end_code_ = 2;
      return Leave::kAbandon;
    case kFkDel:
      if (editing) DeleteAt(pos_);
      return Leave::kNone;
    case kFkCtrlY:
      if (editing) {
        for (int i = pos_; i < ew_; ++i) edit[static_cast<size_t>(i)] = ' ';
        Normalise();
        s.field_changed = true;
        Redraw();
      }
      return Leave::kNone;
    case kFkCtrlT:
      if (editing && pos_ < ew_) {
        bool blank = edit[static_cast<size_t>(pos_)] == ' ';
        while (pos_ < ew_) {
          uint8_t c = static_cast<uint8_t>(edit[static_cast<size_t>(pos_)]);
          if (blank ? c != ' ' : !IsWordChar(c)) break;
          std::string before = edit;
          DeleteAt(pos_);
          // Nothing changes at a literal or among trailing blanks; without this stop the loop
          // would never end.
          if (edit == before) break;
        }
      }
      return Leave::kNone;
    case kFkIns:
      SetInsertMode(!s.insert_mode);
      ShowCursor();
      return Leave::kNone;
    case kFkCtrlU:
      // The variable is stored only on leaving, so filling again undoes what was typed since
      // entry.
      Fill();
      Redraw();
      pos_ = 0;
      return Leave::kNone;
    case kFkCtrlF:
      if (editing) {
        int p = pos_;
        while (p < ew_ && edit[static_cast<size_t>(p)] != ' ') ++p;
        while (p < ew_ && edit[static_cast<size_t>(p)] == ' ') ++p;
        if (p >= ew_) {
          size_t last = edit.find_last_not_of(' ');
          p = last == std::string::npos ? 0 : std::min<int>(static_cast<int>(last) + 1, ew_ - 1);
        }
        pos_ = p;
      }
      return Leave::kNone;
    case kFkCtrlA:
      if (editing && pos_ > 0) {
        int p = pos_ - 1;
        while (p > 0 && edit[static_cast<size_t>(p)] == ' ') --p;
        while (p > 0 && edit[static_cast<size_t>(p - 1)] != ' ') --p;
        pos_ = p;
      }
      return Leave::kNone;
    case kFkCtrlHome:
      if (memo) EditMemoField();
      return Leave::kNone;
    case 0:
    case kFkCtrlRight:
    case kFkCtrlLeft:
      return Leave::kNone;
    default:
      break;
  }
  // Codes 59 to 113 are also plain characters, such as "A" (65), so only extended keys may start a
  // procedure.
  if (extended && code >= kFirstKeyProc && code <= kLastKeyProc) return RunKeyProc(code);
  if (!editing || choice) return Leave::kNone;
  return TypeChar(code) ? Leave::kForward : Leave::kNone;
}

int FormRun::EditField(int n) {
  n_ = n;
  if (GetAt(n) == nullptr) return kNextEnd;
  GetEntry* g = GetAt(n);
  ew_ = g->EditWidth();
  g->shown_from = 0;
  s.field_changed = false;
  first_key_ = true;
  edited_ = false;
  choice_started_ = false;
  choice_ = 0;
  Fill();
  Redraw();
  pos_ = 0;
  // A click places the cursor only in a field that has text; in a blank one typing starts at the
  // front.
  if (mouse_col_ > 0 && !AllTrim(edit).empty())
    pos_ = std::clamp(mouse_col_ - g->field_col, 0, ew_ - 1);
  mouse_col_ = 0;
  s.skip_get = false;
  s.current_get = static_cast<uint8_t>(n);

  if (g->when) {
    // Runs after the first Fill, so the procedure finds the field's text in EditBuffer; the Fill
    // below then takes in changes it made to the variable and drops changes to EditBuffer.
    CallProc(g->when);
    if (GetAt(n) == nullptr) return kNextEnd;
    g = GetAt(n);
    if (s.exit_gets) {
      edit.resize(static_cast<size_t>(ew_), ' ');
      return FinishLeave(Leave::kExitGets);
    }
    if (s.skip_get) {
      if (s.sg_next == 0) {
        // A skipped field passes the user on in the direction of travel: coming up from 4, a
        // skipped 3 leads to 2, not back to 4.
        int to = LastKey() == kFkUp ? n - 1 : n + 1;
        s.sg_next = static_cast<uint8_t>(to > count_ || to < 0 ? 0 : to);
      }
      edit.resize(static_cast<size_t>(ew_), ' ');
      return FinishLeave(Leave::kSkip);
    }
    Fill();
    if (s.redraw) DrawGets(GetLook::kGet);
    Redraw();
  }
  if (g->function_code == 'E') {
    size_t last = edit.find_last_not_of(' ');
    pos_ = last == std::string::npos ? 0 : std::min<int>(static_cast<int>(last) + 1, ew_ - 1);
    while (pos_ > 0 && Literal(pos_)) --pos_;
  }

  while (true) {
    g = GetAt(n);
    if (g == nullptr) return kNextEnd;
    if (g->function_code != 'M')
      while (pos_ >= 0 && pos_ < ew_ && Literal(pos_)) ++pos_;
    // A field whose every column is a literal would otherwise be left again at once.
    if (kept_) pos_ = std::clamp(pos_, 0, ew_ - 1);
    Leave how = Leave::kNone;
    if (pos_ < 0) how = Leave::kBackward;
    if (pos_ >= ew_) how = Leave::kForward;
    if (how == Leave::kNone) {
      FollowCursor();
      int col, row;
      FieldCell(n, pos_, col, row);
      con::GotoXY(col, row);
      s.current_get = static_cast<uint8_t>(n);
      if (!pc::KeysPending()) DrawPending();
      InputEvent ev;
      ReadEvent(ev);
      // Read before SetLastKey replaces it; EnterNumeric needs the key that came before Enter.
      uint8_t key_before = LastKey();
      if (ev.kind == EventKind::kMouse) {
        how = HandleMouse(ev);
      } else {
        bool ignored = false;
        uint8_t code = TranslateFormKey(ev.ch, ev.scan, ignored);
        if (ignored) continue;
        bool extended = ev.ch == 0;
        uint8_t shown = code;
        // End, PgDn and PgUp share codes 15, 14 and 16 with Ctrl-O, Ctrl-N and Ctrl-P, so LastKey
        // gets separate marks for them.
        if (extended && ev.scan == 79) shown = kFkEndMark;
        if (extended && ev.scan == 81) shown = kFkPgDnMark;
        if (extended && ev.scan == 73) shown = kFkPgUpMark;
        SetLastKey(shown);
        how = HandleKey(code, extended, key_before);
      }
      first_key_ = false;
      kept_ = false;
      if (GetAt(n) == nullptr) return kNextEnd;
    }
    if (how == Leave::kNone) continue;
    DrawPending();
    if (edit.size() != static_cast<size_t>(ew_)) edit.resize(static_cast<size_t>(ew_), ' ');
    int next = FinishLeave(how);
    if (next != 0) return next;
    kept_ = true;  // the field is kept: the cursor is on its first column
  }
}

}  // namespace

void ReadGets() {
  FormsState& s = Forms();
  SetLastKey(0);
  s.exit_gets = false;
  s.skip_get = false;
  s.exit_code = 0;
  int count = GetCount();
  // Nothing has been pushed or saved yet, so an empty table can return directly, with exit code 0.
  if (count == 0) return;

  bool zero_based = ZeroBased();
  // The regions below are computed from 1, so zero-based coordinates are switched off until they
  // are added.
  SetZeroBased(false);
  PushMouse();
  con::Rect w = con::CurrentWindow();
  for (int n = 1; n <= count; ++n) {
    GetEntry* g = GetAt(n);
    DrawGet(n, GetLook::kGet);
    int x1 = w.x1 + g->field_col - 1;
    int x2 = w.x1 + std::min(g->last_col, 80) - 1;
    int y = w.y1 + g->row - 1;
    AddMouseRegion(kLeftReleased, -n, x1, y, std::max(x1, std::min(x2, 80)), y);
  }
  AddMouseRegion(kRightReleased, kRegionBox, 1, 1, 80, ScreenRows());
  ActivateMouse();
  SetZeroBased(zero_based);

  // A starting field out of range is ignored here and field 1 is used, whereas FinishLeave raises
  // 212 for one above the count.
  int start = s.sg_next >= 1 && s.sg_next <= count ? s.sg_next : 1;
  s.sg_next = 0;
  CursorShape shape = SaveCursorShape();
  SetInsertCursor(s.insert_mode);
  ShowCursor();

  FormRun run(count);
  GetLevelTable& level = CurrentLevel();
  int my_level = s.level;
  s.edit_buffer = &run.edit;
  // Kept per level as well, so that a nested ReadGets can give the outer loop its edit text back
  // when it ends.
  level.edit = &run.edit;

  // Whatever way the loop ends (also by an exception), the mouse regions, the edit
  // buffer and the GET table are put back.
  struct Finish {
    FormsState& s;
    int my_level;
    CursorShape shape;
    ~Finish() {
      PopMouse();
      // finish is declared after run and so destroyed before it; these pointers are cleared while
      // the text still exists.
      s.levels[static_cast<size_t>(my_level)].edit = nullptr;
      s.edit_buffer = my_level > 1 ? s.levels[static_cast<size_t>(my_level - 1)].edit : nullptr;
      if (s.restore_colors) {
        for (int n = 1; n <= GetCount(); ++n) {
          GetEntry* g = GetAt(n);
          if (!g->left_delim.empty()) PutFieldText(g->field_col - 1, g->row, " ", g->normal_color);
          if (!g->right_delim.empty()) PutFieldText(g->last_col + 1, g->row, " ", g->normal_color);
          RecolorCells(g->field_col, g->row, g->ShownWidth(), g->normal_color);
        }
      }
      // The fields serve one ReadGets call; the next form has to place its own.
      ClearGets();
      // A nested ReadGets clears these too, so a procedure that wants them seen sets them after
      // its own ReadGets.
      s.exit_gets = false;
      s.skip_get = false;
      con::SetTextAttr(NormalColor());
      RestoreCursorShape(shape);
      s.current_get = 0;
    }
  } finish{s, my_level, shape};

  int n = start;
  while (n != kNextEnd) n = run.EditField(n);
}

}  // namespace qv
