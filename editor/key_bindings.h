// The editor's key tables and command dispatch.
//
// The control-key table has a row for each control character 1 to 27 (Ctrl-A to Ctrl-Z
// and Esc): entry 0 is the key's own command; the prefix rows (Ctrl-K, Ctrl-O, Ctrl-Q)
// leave it empty and hold the commands of the prefix followed by the letters A to Z in
// entries 1 to 26 (a letter in either case or as its control key). The extended-key
// table has one entry per scan code. An empty entry beeps.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace qv::editor {

enum class Command : uint8_t {
  kNone,
  kLeft,
  kRight,
  kUp,
  kDown,
  kWordLeft,
  kWordRight,
  kPageUp,
  kPageDown,
  kTopOfText,
  kEndOfText,
  kHome,
  kEnd,
  kNewLine,
  kSplitStay,
  kTab,
  kBackTab,
  kBackspace,
  kDelete,
  kDeleteWord,
  kDeleteLine,
  kInsertMode,
  kLiteral,
  kReformat,
  kWrapToggle,
  kWrapWidth,
  kGoToLine,
  kFind,
  kReplace,
  kRepeat,
  kMarkBegin,
  kMarkEnd,
  kUnmark,
  kGoBlockBegin,
  kGoBlockEnd,
  kCopyBlock,
  kMoveBlock,
  kDeleteBlock,
  kReadBlock,
  kWriteBlock,
  kPrint,
  kPrintText,
  kPrinterSettings,
  kHelp,
  kHelpFile,
  kDefaultDir,
  kDefaultExt,
  kDeleteAll,
  kSave,
  kLoad,
  kDone,
  kQuit,
  kResize,
  kCount
};

constexpr int kControlRows = 27;
constexpr int kControlColumns = 28;

void BuildKeyTables();
// The command of control key `code` (1-27) alone (column 0) or after its prefix
// (column 1-26 for A-Z).
Command ControlCommand(int code, int column);
bool IsPrefix(int code);
Command ExtendedCommand(uint8_t scan);

// Carries out a command (refusing text changes in view-only runs).
void Dispatch(Command c);
// Translates one key read by the key loop and carries out its command or types it.
void HandleKey(pc::Key k);

}  // namespace qv::editor
