// quilvara-tool info [--encoding NAME] TABLE: the format of a table in words, its code
// page, its memo file, the header and its fields, one a line, for every format the
// reader knows (formats/).
#pragma once

#include <string>

namespace qv::tool {

// 0 done, 1 a problem (reported on stderr).
// encoding: the user's --encoding ("" for none).
int InfoCommand(const std::string& table, const std::string& encoding = "");

}  // namespace qv::tool
