// Block files: writing the marked block to a text file (Ctrl-K W) and reading a text
// file into the text at the cursor (Ctrl-K R), with the default directory and
// extension, the reserved name "NONAME.TXT", the overwrite question and the free-space
// check. Also the default directory (Shift-F2) and extension (Shift-F3) commands.
// Every failure is shown in a message box; a failed write or open leaves the text as
// it was.
#pragma once

#include <string>

namespace qv::editor {

void WriteBlock();
void ReadBlock();
void DefaultDirectory();
void DefaultExtension();

// The name with the default extension added when it has none.
std::string WithDefaultExtension(const std::string& name);

}  // namespace qv::editor
