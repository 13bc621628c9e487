// The browse's menu (F10 or the Menu mark) and the table commands it and the function
// keys run: Append, Delete/Recall, Pack, Goto, Find, Search and Continue, Command; the
// questions and "not permitted" messages on the prompt line.
//
// A refused command shows its message (nothing with NOPROMPT) and leaves the table
// unchanged. A Pack that empties the table ends the browse by throwing BrowseEnded.
// Table errors stand in the shared error state.
#pragma once

#include <string>

#include "browse/browse_state.h"

namespace qv::browse_internal {

// `what` + " not permitted. Press any key..." on the prompt line (unless NOPROMPT);
// waiting keys are discarded first.
void NotPermitted(Running& run, const std::string& what);
// Writes a text on the prompt line in yellow on black, cut to the width.
void ShowPrompt(const Running& run, const std::string& text);
// A yes/no question on the prompt line; true only for a true answer.
bool Ask(Running& run, const std::string& question);

void AppendCommand(Running& run);
void DeleteRecallCommand(Running& run);
void PackCommand(Running& run);
void GotoCommand(Running& run);
void FindCommand(Running& run);
// from_top: Search (asks for the text), else Continue with the last text.
void SearchCommand(Running& run, bool ask);
void CommandCommand(Running& run);
void MenuCommand(Running& run);

// Builds the columns, options, geometry and layout from run.command_text; false (220
// raised) when the locked columns fill the window.
bool BuildFromCommand(Running& run);

inline constexpr const char* kNotPermitted = " not permitted. Press any key...";
inline constexpr const char* kNotFound = " NOT found. Press any key...";

}  // namespace qv::browse_internal
