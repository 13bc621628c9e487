// The command table of the running browse: the translation of keys and mouse actions
// into commands, the moves through records and columns, and the loop that reads events
// until an exit key.
//
// Table errors during a move stand in the shared error state; a failed move leaves the
// view on the rows it showed.
#pragma once

#include <cstdint>

#include "browse/browse_state.h"
#include "screen/input_events.h"

namespace qv::browse_internal {

enum class Cmd : uint8_t {
  kNone,
  kUp,
  kDown,
  kLeft,
  kRight,
  kPageLeft,
  kPageRight,
  kFirstColumn,
  kLastColumns,
  kPgUp,
  kPgDn,
  kHome,
  kEnd,
  kDeleteRecall,
  kEdit,
  kMemoEdit,
  kAppend,
  kPack,
  kGoto,
  kFind,
  kCommand,
  kSearch,
  kContinue,
  kMenu,
  kEnter,
  kEscape,
};

// The command of a key (character, scan code) for the options in force; `memo` tells
// whether the current column shows a memo field.
Cmd TranslateKey(const Options& o, uint8_t ch, uint8_t scan, bool memo);
// Whether a waiting character starts editing the current cell.
bool StartsEditing(uint8_t ch);

void RunCommand(Running& run, Cmd cmd);
// Reads and runs events until Enter or Escape (or a mouse Quit); LastKey gets 13 or 27.
void RunLoop(Running& run);

// ---- moves shared with editing and the menu ----
void MoveUp(Running& run);
void MoveDown(Running& run);
void MoveLeft(Running& run);
void MoveRight(Running& run);
// Makes column j (0-based) visible, scrolling the columns when needed.
void ShowColumn(Running& run, int j);
// Goes back up to `count` records from the current one; returns how many it went.
int BackUp(int count);
// Redraws headings, rows and the status line after a change of rows or columns.
void Redraw(Running& run);
// Whether the current column shows a memo field.
bool MemoColumn(const Running& run);

}  // namespace qv::browse_internal
