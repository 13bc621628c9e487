// The editor's commands on its state: cursor and page movement, typing with word wrap,
// line editing, the marked block, delete all, done and quit. Find and replace are in
// find_replace.h, reformatting in reformat.h, files, printing and help in their own
// units. Commands that change the text are refused without a message in view-only runs
// (the caller, key_bindings, checks). Failures are shown in message boxes.
#pragma once

#include <cstdint>

namespace qv::editor {

// Movement.
void CursorLeft();
void CursorRight();
void CursorUp();
void CursorDown();
void WordLeft();
void WordRight();
void PageUp();
void PageDown();
void TopOfText();
void EndOfText();
void StartOfLine();
void EndOfLine();
void GoToLine();

// Typing and line editing.
void TypeChar(uint8_t c);
void NewLine();
void SplitStay();  // Ctrl-N
void Tab();
void DeleteChar();
void Backspace();
void DeleteWord();
void DeleteLine();
void ToggleInsert();
void ToggleWrap();
void WrapWidth();
void DeleteAllText();

// The marked block.
void MarkBegin();
void MarkEnd();
void Unmark();
void GoToBlockBegin();
void GoToBlockEnd();
void CopyBlock();
void MoveBlock();
void DeleteBlock();

// Ending the run.
void Done();
void Quit();

// Keeps the cursor row and the first shown column such that the cursor is inside the
// text area.
void KeepInView();
// Whether a character counts as part of a word for word deletion.
bool IsWordChar(uint8_t c);

}  // namespace qv::editor
