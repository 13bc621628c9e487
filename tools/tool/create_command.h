// quilvara-tool create TABLE FIELDSPEC: a new, empty table (and its memo file when it
// has memo fields), with the field layout of table_create.h. An existing table or memo
// file of the name (or a link there, even one leading nowhere) is never replaced.
//
// All or nothing under a kill at any step: both files are written under work names
// (NAME.$$F, NAME.$$$) and put in place together through the intent file NAME.$$R
// (table/file_replace.h), so the next create, or the next open of the table, either
// finds nothing of it or finishes it.
#pragma once

#include <string>

namespace qv::tool {

// 0 done, 1 a problem (reported on stderr).
int CreateCommand(const std::string& table, const std::string& spec);

}  // namespace qv::tool
