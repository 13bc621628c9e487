// One editor run from entry to the editor status, and the memo window setting.
//
// RunEditor edits Ed().text in place: it sets the run's options, draws the window,
// reads keys and mouse events until a command ends the run, and leaves the editor
// status (0 unchanged, 1 changes abandoned, 2 store the text, 3 the text was emptied)
// in Ed().status. The screen under the window is saved at entry and put back at the
// end. The memo unit reaches it through its editor slot (editor_init.h).
#pragma once

#include <cstdint>
#include <string>

namespace qv::editor {

void RunEditor(const std::string& options);
int16_t EditorStatusValue();

// Sets the memo window kept for later runs (absolute, 1-based corners). A coordinate
// that would leave less than the minimum width or three rows keeps its default (the
// whole screen); frame flags and title are taken as given.
void SetMemoWindow(int left, int top, int right, int bottom, uint8_t flags,
                   const std::string& title);

// The ruler text: every tenth column holds the digit of its tens, the others 0xF9.
std::string RulerText();

}  // namespace qv::editor
