// quilvara-tool create TABLE FIELDSPEC: a new, empty table (and its memo file when it
// has memo fields), with the field layout of table_create.h. An existing table or memo
// file of the name is never replaced.
#pragma once

#include <string>

namespace qv::tool {

// 0 done, 1 a problem (reported on stderr).
int CreateCommand(const std::string& table, const std::string& spec);

}  // namespace qv::tool
