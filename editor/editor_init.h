// Bringing the editor up and down.
//
// InitEditor fills the editor state (key tables, help file name, print settings, the
// colour set for the display, the memo window, default directory and extension, the
// ruler), installs the screen-kit dialogs and puts RunEditor into the memo unit's
// editor slot; ShutdownEditor empties the slot and leaves the state fresh. InitEditor
// registers ShutdownEditor with the kit reset.
#pragma once

namespace qv::editor {

void InitEditor();
void ShutdownEditor();

// The catalogue's start-up setting: word wrap on or off with the right margin (the wrap
// width, 2 to 255; other widths leave the margin as it is).
void SetWordWrap(bool on, int width);

}  // namespace qv::editor
