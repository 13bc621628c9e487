// quilvara-tool init [DIR]: a new, empty catalogue.
//
// Makes in DIR (made when missing; "" is the current folder) the three catalogue
// tables with their memo files, empty, with the layouts of data/<TABLE>.spec, and
// copies the shared files (the report forms and EDITOR.HLP, platform/shared_files.h).
//
// All or nothing, under a failure or a kill at any step: every name is checked first,
// and the command refuses, writing nothing, when any of them, its work name or one of
// the catalogue's index files exists already (a link counts, even one leading nowhere).
// The intent file INIT.$$R ("QUILVARA INIT", one line a file's name, written and
// committed before any work file is made) names what is being made; each file is then
// written beside its place under a work name (NAME.$$$, made new, never through a link)
// and committed; the intent file gets its end line "END" once all are complete, and
// only then are they put in place (a rename over nothing, the folder forced to disk).
// A failure removes what the command wrote (and the folder it made), so the folder is
// left as it was. After a kill the next init finds the intent file: with its end line
// the renames are finished, without it the work files it names are removed and the
// catalogue is made afresh. A second init while one writes its work files is refused
// (the running one holds the intent file open for writing).
#pragma once

#include <string>

namespace qv::tool {

// Returns the exit status: 0 done, 1 refused or failed (reported on stderr).
int InitCatalogue(const std::string& dir);

}  // namespace qv::tool
