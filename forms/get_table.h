// The GET levels and their tables of placed fields.
//
// There are six levels; level 1 is open from InitForms on, PushGets opens the next and
// PopGets closes it again. Each level owns at most 128 GET entries, numbered from 1 in
// placing order, and remembers the edit text of the input loop running on it so that a
// nested loop gives the enclosing loop's EditBuffer back when it ends. Only the current
// level is ever touched. The modifier calls act on the GET placed last on the current
// level and do nothing when the level holds none.
//
// Failures: nesting beyond six levels raises 220 "Attempting to nest GETS beyond 6
// levels [ReadGets]" through the shared error state (table/errors.h).
#pragma once

#include <string>

#include "forms/get_types.h"

namespace qv {

// ---- levels ----
void PushGets();
void PopGets();
int GetLevel();  // 1-6
// Number of GETs on the current level (0-128).
int GetCount();
// GET n (1-based) of the current level, or nullptr.
GetEntry* GetAt(int n);
// The GET placed last on the current level, or nullptr.
GetEntry* LastGet();

// Frees every GET of the current level; with the restore-colours switch off the fields
// are first redrawn in "get" form so they stay visible in the enhanced colour.
void ClearGets();

// ---- modifiers of the last placed GET ----
void SetValid(GetProc procedure);
void SetWhen(GetProc procedure);
// Bounds of at most 14 characters, for type codes 2 to 11; integer bounds are clamped
// to the type. A char field's low text is the list of allowed first characters.
void SetRange(const std::string& low, const std::string& high);
void SetRequired();
void SetClearOnType();
// Makes the last placed GET scroll: it keeps its columns on the screen and edits and
// stores `length` characters of its variable (at most the variable holds), the shown
// part following the cursor; a value longer than the columns is thus kept whole when it
// is not edited. Only for string and password fields without a template of their own
// (a template made by a function code such as "@!" is stretched over the length); call
// it after PICTURE. A length not above the field's columns changes nothing.
void SetScroll(int length);

// ---- settings read by SayGet ----
// Only the first character of each text is kept; both are empty at start.
void SetDelimiters(const std::string& left, const std::string& right);
std::string LeftDelimiter();
std::string RightDelimiter();
// The restore-colours switch (on at start): when on, ReadGets gives the fields their
// normal colour back when it ends.
void RestoreFieldColors();
void KeepFieldColors();
bool FieldColorsRestored();
// The range message switch (on at start): whether a value out of range shows
// "Range = ..." on the message row.
void SetRangeMessage(bool on);
bool RangeMessage();

}  // namespace qv
