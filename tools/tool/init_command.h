// quilvara-tool init [DIR]: a new, empty catalogue.
//
// Makes in DIR (made when missing; "" is the current folder) the three catalogue
// tables with their memo files, empty, with the layouts of data/<TABLE>.spec, and
// copies the shared files (the report forms and EDITOR.HLP, platform/shared_files.h).
//
// All or nothing: every name is checked first, and the command refuses, writing
// nothing, when any of them, its work name or one of the catalogue's index files exists
// already.
// Each file is then written beside its place under a work name (NAME.$$$) and
// committed; only when all are written are they renamed into place, a rename never
// replacing a file. A failure removes what the command wrote (and the folder it made),
// so the folder is left as it was.
#pragma once

#include <string>

namespace qv::tool {

// Returns the exit status: 0 done, 1 refused or failed (reported on stderr).
int InitCatalogue(const std::string& dir);

}  // namespace qv::tool
