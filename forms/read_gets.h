// The input loop over the current level's GETs and the values it shares with the
// caller and with the procedures it calls.
//
// ReadGets moves from field to field, edits one field at a time in an edit buffer,
// checks each field when it is left, stores its text back into its variable, and ends
// when the user leaves the form; the caller learns how from GetExitCode and LastKey.
// Procedures (entry, validation, key procedures) run on a fresh GET level, so they may
// build and run a form of their own; they reach the field through EditBuffer and
// CurrentGet and steer the loop with ValidOK, RedrawGets, ExitGets, SkipGet and
// SGNextField. A value out of range, invalid or missing is never an error: the loop
// beeps and keeps the cursor in the field. SGNextField beyond the table raises 212.
#pragma once

#include <cstdint>
#include <string>

#include "table/escape.h"

namespace qv {

void ReadGets();

// 0 completed, -1 PgDn or ended by a procedure, -2 PgUp or moved back before the first
// field, 1 Ctrl-Q, 2 Escape. 0 and negative mean accepted.
int8_t GetExitCode();
// LastKey (the code of the last key handled, see key_procs.h; 240 End, 241 PgDn, 242
// PgUp) and the escape switch (EnableEscape, DisableEscape, EscapeEnabled) are shared
// with the table engine's Search and live in table/escape.h.

// The edit text of the field being edited (its display width); procedures may read or
// replace it (an emptied text is refilled with blanks). Outside a loop an empty text.
std::string& EditBuffer();
uint8_t CurrentGet();
bool ValidOK();
void SetValidOK(bool ok);
bool RedrawGets();
void SetRedrawGets(bool on);
bool ExitGets();
void SetExitGets(bool on);
bool SkipGet();
void SetSkipGet(bool on);
uint8_t SGNextField();
void SetSGNextField(uint8_t n);
bool FieldChanged();
bool InsertMode();
void SetInsertMode(bool on);

}  // namespace qv
