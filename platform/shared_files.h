// Files the program ships beside itself: the report forms (.RPT) and the editor's help
// file (EDITOR.HLP).
//
// A catalogue folder may hold its own copies; otherwise they come from the shared
// folder of the installation:
//  1. the environment variable QUILVARA_SHARE, when set and not empty;
//  2. else the folder set at build time (QV_SHARE_DIR): an absolute path as it is, a
//     relative one taken from the folder of the running program (the default,
//     "../share/quilvara", finds <prefix>/share/quilvara from <prefix>/bin/quilvara, so
//     a staged or moved installation finds its own files).
// A file in the current folder always wins over the shared one, so a user's own forms
// keep working. Nothing is cached: the environment is read at every lookup.
#pragma once

#include <string>

namespace qv::dos {

// The shared folder (a POSIX path, "" when none can be worked out). It need not exist.
std::string SharedDir();

// Where a file of this name is found: the name itself when it exists (relative to the
// current folder, or as given when it has a folder part), else the shared folder's file
// of that name when the name is a bare file name and that file exists; "" when neither.
std::string FindSharedFile(const std::string& name);

}  // namespace qv::dos
