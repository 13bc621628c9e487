// What the editor draws: the framed window, the status line and its short update, the
// ruler, the scroll bars and the text with its marked block, and the cursor shapes.
//
// Everything is written straight into the cell buffer (pc::CellAt) in the colour pairs
// of the state; the frame is drawn through the dialogs' DrawBox. Coordinates are
// 1-based screen cells. Nothing here fails.
#pragma once

#include <cstdint>
#include <string>

#include "editor/editor_state.h"

namespace qv::editor {

// Recomputes the text area of a window record.
void ComputeTextArea(WindowRecord& w, bool status_line, bool ruler);

// Writes text at a screen cell in an attribute, clipped at column 80 and the last row.
void WriteCells(int col, int row, const std::string& text, uint8_t attr);
void FillCells(int col, int row, int width, uint8_t ch, uint8_t attr);

std::string StatusText();
void DrawStatusLine();
void ShortStatus();
void DrawRuler();
void DrawScrollBars();
int VerticalThumbRow();
int HorizontalThumbColumn();
void DrawText();
// Frame, scroll bars, cleared text area, status line, ruler and text.
void DrawWindow();
// The key loop's drawing after a command: status line, ruler and text. While more keys
// are waiting it is put off (marked stale) and done once they have been taken.
void DrawAfterCommand();
// Does the drawing put off, if any: before a dialog or a key procedure shows itself
// over the window.
void CatchUpDrawing();

// Cursor: hidden with a nesting counter while drawing; shown in the editor's shapes.
void HideEditorCursor();
void ShowEditorCursor();
void PlaceCursor();

}  // namespace qv::editor
