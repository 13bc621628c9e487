/*
 * Turns a key into an editor command and carries it out. HandleKey sorts the key into extended,
 * control or plain text: the first two are looked up with ExtendedCommand or ControlCommand and
 * passed to Dispatch, which calls the editing function, while plain text goes to TypeChar. The
 * lookups share one static set of tables that BuildKeyTables has to fill first; until then they
 * answer kNone and the keys beep. View-only runs are held back in two places, Dispatch for
 * commands and HandleKey for typed characters.
 */
#include "editor/key_bindings.h"

#include <array>

#include "editor/block_files.h"
#include "editor/editor_commands.h"
#include "editor/editor_help.h"
#include "editor/editor_print.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/find_replace.h"
#include "editor/reformat.h"
#include "editor/resize_mode.h"

namespace qv::editor {

namespace {

using C = Command;

// The entries start as kNone because it is the first enumerator and so 0. Row 0 stays unused,
// which lets a control code be its own index.
struct Tables {
  std::array<std::array<Command, kControlColumns>, kControlRows + 1> control{};
  std::array<bool, kControlRows + 1> prefix{};
  std::array<Command, 256> extended{};
};

Tables& T() {
  static Tables t;
  return t;
}

// Takes a capital letter: 'K' - 'A' + 1 = 11, the code Ctrl-K sends. A small letter would give an
// index outside the table.
constexpr int Ctrl(char letter) {
  return letter - 'A' + 1;
}
constexpr int Col(char letter) {
  return letter - 'A' + 1;
}

// Scan codes of the PC keyboard.
enum Scan : uint8_t {
  kF1 = 59,
  kF2 = 60,
  kF3 = 61,
  kF6 = 64,
  kF7 = 65,
  kF8 = 66,
  kF9 = 67,
  kHomeKey = 71,
  kUpKey = 72,
  kPgUp = 73,
  kLeftKey = 75,
  kRightKey = 77,
  kEndKey = 79,
  kDownKey = 80,
  kPgDn = 81,
  kIns = 82,
  kDel = 83,
  // The shifted function keys lie 25 above the plain ones: F1 is 59 and Shift-F1 84, F9 is 67 and
  // Shift-F9 92.
  kShiftF1 = 84,
  kShiftF2 = 85,
  kShiftF3 = 86,
  kShiftF6 = 89,
  kShiftF8 = 91,
  kShiftF9 = 92,
  kShiftF10 = 93,
  kCtrlLeft = 115,
  kCtrlRight = 116,
  kCtrlEnd = 117,
  kCtrlPgDn = 118,
  kCtrlPgUp = 132,
  kShiftTab = 15,
  kAltQ = 16,
  kAltH = 35,
  kAltX = 45,
};

// Dispatch drops these commands in a view-only run. The default is false, so a new command that
// edits the text has to be listed here to be refused.
bool ChangesText(Command c) {
  switch (c) {
    case C::kNewLine:
    case C::kSplitStay:
    case C::kTab:
    case C::kBackTab:
    case C::kBackspace:
    case C::kDelete:
    case C::kDeleteWord:
    case C::kDeleteLine:
    case C::kInsertMode:
    case C::kLiteral:
    case C::kReformat:
    case C::kReplace:
    case C::kDeleteAll:
    case C::kUnmark:
    case C::kCopyBlock:
    case C::kMoveBlock:
    case C::kDeleteBlock:
    case C::kReadBlock:
    case C::kWriteBlock:
      return true;
    default:
      return false;
  }
}

void Beep() {
  pc::Sound(2200, 30);
}

// Ctrl-P: the next key is entered as a character.
void Literal() {
  const pc::Key k = pc::ReadKey();
  // A key without a character is entered by its scan code, so F1 (character 0, scan 59) types a
  // semicolon.
  const uint8_t c = k.ch == 0 ? k.scan : k.ch;
  if (k.ch == 7 || k.ch == 26 || k.ch == 13 || k.ch == 10) return;
  TypeChar(c);
}

}  // namespace

void BuildKeyTables() {
  Tables& t = T();
  // Starting from empty tables lets a repeated call rebuild them without leftovers.
  t = Tables{};
  auto ctl = [&](char letter, Command c) { t.control[Ctrl(letter)][0] = c; };
  ctl('S', C::kLeft);
  ctl('D', C::kRight);
  ctl('E', C::kUp);
  ctl('X', C::kDown);
  ctl('A', C::kWordLeft);
  ctl('F', C::kWordRight);
  ctl('R', C::kPageUp);
  ctl('C', C::kPageDown);
  // Ctrl-M, Ctrl-I and Ctrl-H are codes 13, 9 and 8, which Enter, Tab and Backspace also send, so
  // these entries serve both.
  ctl('M', C::kNewLine);
  ctl('N', C::kSplitStay);
  ctl('I', C::kTab);
  ctl('H', C::kBackspace);
  ctl('G', C::kDelete);
  ctl('T', C::kDeleteWord);
  ctl('Y', C::kDeleteLine);
  ctl('V', C::kInsertMode);
  ctl('P', C::kLiteral);
  ctl('B', C::kReformat);
  ctl('L', C::kRepeat);
  ctl('W', C::kDone);
  t.control[27][0] = C::kQuit;
  // Marks the prefix and fills one letter of its row: K with B sets prefix[11] and control[11][2].
  // A prefix letter must not also be given to ctl, because HandleKey waits for a second key and
  // would not reach column 0.
  auto pre = [&](char prefix, char letter, Command c) {
    t.prefix[Ctrl(prefix)] = true;
    t.control[Ctrl(prefix)][Col(letter)] = c;
  };
  pre('Q', 'R', C::kTopOfText);
  pre('Q', 'C', C::kEndOfText);
  pre('Q', 'F', C::kFind);
  pre('Q', 'A', C::kReplace);
  pre('Q', 'B', C::kGoBlockBegin);
  pre('Q', 'K', C::kGoBlockEnd);
  pre('O', 'W', C::kWrapToggle);
  pre('O', 'R', C::kWrapWidth);
  pre('O', 'N', C::kGoToLine);
  pre('K', 'B', C::kMarkBegin);
  pre('K', 'K', C::kMarkEnd);
  pre('K', 'H', C::kUnmark);
  pre('K', 'C', C::kCopyBlock);
  pre('K', 'V', C::kMoveBlock);
  pre('K', 'Y', C::kDeleteBlock);
  pre('K', 'R', C::kReadBlock);
  pre('K', 'W', C::kWriteBlock);
  pre('K', 'P', C::kPrint);
  pre('K', 'S', C::kSave);
  pre('K', 'D', C::kDone);
  pre('K', 'X', C::kDone);
  pre('K', 'Q', C::kQuit);
  auto ext = [&](uint8_t scan, Command c) { t.extended[scan] = c; };
  ext(kLeftKey, C::kLeft);
  ext(kRightKey, C::kRight);
  ext(kUpKey, C::kUp);
  ext(kDownKey, C::kDown);
  ext(kCtrlLeft, C::kWordLeft);
  ext(kCtrlRight, C::kWordRight);
  ext(kPgUp, C::kPageUp);
  ext(kPgDn, C::kPageDown);
  ext(kCtrlPgUp, C::kTopOfText);
  ext(kCtrlPgDn, C::kEndOfText);
  ext(kHomeKey, C::kHome);
  ext(kEndKey, C::kEnd);
  ext(kShiftTab, C::kBackTab);
  ext(kDel, C::kDelete);
  ext(kIns, C::kInsertMode);
  ext(kF9, C::kFind);
  ext(kShiftF9, C::kReplace);
  ext(kF7, C::kMarkBegin);
  ext(kF8, C::kMarkEnd);
  ext(kShiftF8, C::kUnmark);
  ext(kF6, C::kPrintText);
  ext(kShiftF6, C::kPrinterSettings);
  ext(kF1, C::kHelp);
  ext(kAltH, C::kHelp);
  ext(kShiftF1, C::kHelpFile);
  ext(kShiftF2, C::kDefaultDir);
  ext(kShiftF3, C::kDefaultExt);
  ext(kShiftF10, C::kDeleteAll);
  ext(kF2, C::kSave);
  ext(kF3, C::kLoad);
  ext(kAltX, C::kDone);
  ext(kCtrlEnd, C::kDone);
  ext(kAltQ, C::kQuit);
}

Command ControlCommand(int code, int column) {
  // Input out of range counts as an unassigned key and is kept from indexing past the table.
  if (code < 1 || code > kControlRows || column < 0 || column >= kControlColumns) return C::kNone;
  return T().control[code][column];
}

bool IsPrefix(int code) {
  return code >= 1 && code <= kControlRows && T().prefix[code];
}

Command ExtendedCommand(uint8_t scan) {
  return T().extended[scan];
}

void Dispatch(Command c) {
  auto& s = Ed();
  // The refusal is silent, unlike an unassigned key, which beeps.
  if (s.ViewOnly() && ChangesText(c)) return;
  switch (c) {
    case C::kNone:
      Beep();
      break;
    case C::kLeft:
      CursorLeft();
      break;
    case C::kRight:
      CursorRight();
      break;
    case C::kUp:
      CursorUp();
      break;
    case C::kDown:
      CursorDown();
      break;
    case C::kWordLeft:
      WordLeft();
      break;
    case C::kWordRight:
      WordRight();
      break;
    case C::kPageUp:
      PageUp();
      break;
    case C::kPageDown:
      PageDown();
      break;
    case C::kTopOfText:
      TopOfText();
      break;
    case C::kEndOfText:
      EndOfText();
      break;
    case C::kHome:
      StartOfLine();
      break;
    case C::kEnd:
      EndOfLine();
      break;
    case C::kNewLine:
      NewLine();
      break;
    case C::kSplitStay:
      SplitStay();
      break;
    case C::kTab:
      Tab();
      break;
    // Shift-Tab has no action, but its own command keeps it from beeping as kNone would.
    case C::kBackTab:
      break;
    case C::kBackspace:
      Backspace();
      break;
    case C::kDelete:
      DeleteChar();
      break;
    case C::kDeleteWord:
      DeleteWord();
      break;
    case C::kDeleteLine:
      DeleteLine();
      break;
    case C::kInsertMode:
      ToggleInsert();
      break;
    case C::kLiteral:
      Literal();
      break;
    case C::kReformat:
      Reformat(s.wrap_width, false);
      break;
    case C::kWrapToggle:
      ToggleWrap();
      break;
    case C::kWrapWidth:
      WrapWidth();
      break;
    case C::kGoToLine:
      GoToLine();
      break;
    case C::kFind:
      Find();
      break;
    case C::kReplace:
      FindReplace();
      break;
    case C::kRepeat:
      RepeatFind();
      break;
    case C::kMarkBegin:
      MarkBegin();
      break;
    case C::kMarkEnd:
      MarkEnd();
      break;
    case C::kUnmark:
      if (s.insert) Unmark();
      break;
    case C::kGoBlockBegin:
      GoToBlockBegin();
      break;
    case C::kGoBlockEnd:
      GoToBlockEnd();
      break;
    case C::kCopyBlock:
      CopyBlock();
      break;
    case C::kMoveBlock:
      MoveBlock();
      break;
    case C::kDeleteBlock:
      DeleteBlock();
      break;
    case C::kReadBlock:
      ReadBlock();
      break;
    case C::kWriteBlock:
      WriteBlock();
      break;
    case C::kPrint:
      Print(s.block.marked);
      break;
    case C::kPrintText:
      Print(false);
      break;
    case C::kPrinterSettings:
      PrinterSettings();
      break;
    case C::kHelp:
      Help();
      break;
    case C::kHelpFile:
      HelpFileName();
      break;
    case C::kDefaultDir:
      DefaultDirectory();
      break;
    case C::kDefaultExt:
      DefaultExtension();
      break;
    case C::kDeleteAll:
      DeleteAllText();
      break;
    case C::kSave:
    case C::kLoad:
      break;  // no effect on a memo
    case C::kDone:
      Done();
      break;
    case C::kQuit:
      Quit();
      break;
    // BuildKeyTables gives this command no key, so it has to be passed to Dispatch directly.
    case C::kResize:
      RunResizeMode();
      break;
    case C::kCount:
      Dialogs().Message("Undefined function requested in [EditText/EditMemo]", "\x03");
      break;
  }
}

void HandleKey(pc::Key k) {
  auto& s = Ed();
  // 0xE0 is also a character of code page 437, so it counts as extended only along with a scan
  // code; with scan 0 it goes on to be typed.
  if (k.ch == 0 || (k.ch == 0xE0 && k.scan != 0)) {
    // An installed key procedure gets scan codes 59 to 105 first, which covers the function keys
    // and arrows but not Shift-Tab, the Alt letters or the Ctrl codes from 115 up. Result 0 leaves
    // the key to the editor's own command, 2 quits, and other values mean the key is used up.
    if (k.scan >= 59 && k.scan <= 105 && s.key_procedure) {
      CatchUpDrawing();
      const int ran = s.key_procedure(k.scan);
      if (ran == 2) Quit();
      if (ran) return;
    }
    Dispatch(ExtendedCommand(k.scan));
    return;
  }
  // Codes 28 to 31 lie past the table and are typed as characters.
  if (k.ch <= kControlRows) {
    if (!IsPrefix(k.ch)) {
      Dispatch(ControlCommand(k.ch, 0));
      return;
    }
    // Waits for the second key: Ctrl-K and then b, B or Ctrl-B gives row 11, column 2, kMarkBegin.
    // A digit or an arrow leaves col at 0, which is sent on as kNone and beeps.
    const pc::Key next = pc::ReadKey();
    int col = 0;
    if (next.ch >= 'a' && next.ch <= 'z')
      col = next.ch - 'a' + 1;
    else if (next.ch >= 'A' && next.ch <= 'Z')
      col = next.ch - 'A' + 1;
    else if (next.ch >= 1 && next.ch <= 26)
      col = next.ch;
    Dispatch(col ? ControlCommand(k.ch, col) : C::kNone);
    return;
  }
  if (!s.ViewOnly()) TypeChar(k.ch);
}

}  // namespace qv::editor
