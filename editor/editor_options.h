// The option keywords a caller puts into the option text of an editor run: FULLSCREEN,
// NOBACKUP, AUTOSAVE, NOEDIT, NOSTATUS, NORESIZE, NORESTORE, NOCREATE, RULER, SHOW,
// PLAIN, NOHELP, WRAP=n and WRAP. A keyword counts when a blank followed by it occurs
// anywhere in the upper-cased text (also at the start of a longer word); PLAIN means
// NOEDIT and NOCREATE. Unknown words are ignored.
#pragma once

#include <string>

#include "editor/editor_state.h"

namespace qv::editor {

RunOptions ParseOptions(const std::string& text);

}  // namespace qv::editor
