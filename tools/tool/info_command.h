// quilvara-tool info TABLE: the header of a table and its fields, one a line.
#pragma once

#include <string>

namespace qv::tool {

// 0 done, 1 a problem (reported on stderr).
int InfoCommand(const std::string& table);

}  // namespace qv::tool
