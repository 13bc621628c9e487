// Printing the text or the marked block on a parallel printer port with the top and
// left margins and a form feed after every page of text lines, and the printer
// settings form (Shift-F6). The printer is reached through the platform's printer
// ports; a printer that is not ready is reported and the user may retry or abort.
#pragma once

namespace qv::editor {

// block: print the block's lines (whole lines), else the whole text.
void Print(bool block);
void PrinterSettings();
// Ready: selected and not out of paper. Port from the setting "1" to "4" (else 1).
bool PrinterReady();

}  // namespace qv::editor
