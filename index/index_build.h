// Index_On: builds a new index file for the table of the current work area.
//
// The key of every record is made once (records 1 to RecCount, deleted and filtered
// ones included), sorted by the paged key sort (key_sort.h), and written as a perfectly
// balanced tree in one recursive pass (BuildTree): each node holds the first of a run
// of equal keys, the left child is numbered before the right one, so seven keys
// B A D C F E G give D at node 1, B and F at 2 and 3, and A, C, E, G at 4 to 7. The
// new file is not opened; Set_Index_To does that. The table ends on the record that
// was current.
//
// Failures are reported through RaiseError (Index_On is a recovery point): 220 no file
// name or a key longer than 100 characters, 215 no table, 214 the name open somewhere,
// 216 a key of another length, 217 memory, 254 a failed sort, I/O codes with
// "Error creating index file: " / "Error writing index file: " + name.
//
// The tree is written into a work file beside the index, named after it (the last
// character of the extension becomes '~': PRGLIB.IND builds in PRGLIB.IN~). Only when
// the build has succeeded is the work file committed and put in the index's place in
// one step (dos::Replace). A build that fails part-way removes its work files and leaves
// an existing index file exactly as it was. The work file is made new (dos::CreateWork:
// a link at its name is removed, never followed), and an index that is a symbolic link
// is written through: the work file goes beside the file the link leads to and replaces
// that file, so the link stays a link.
#pragma once

#include <string>

#include "table/index_hooks.h"

namespace qv {

void Index_On(const KeyMaker& key_maker, const std::string& options);

}  // namespace qv

namespace qv::idx {

// The work file a build of the index `index_name` (a full name) writes.
std::string IndexWorkFileName(const std::string& index_name);

}  // namespace qv::idx
