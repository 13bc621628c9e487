// quilvara-tool check: the table checker, memo checker and index checker run over the
// files named on the command line, each read whole and read-only.
//
//   check [--json] TABLE [INDEX.IND ...]   the table, its memo file, and each index
//                                          against the table's record count
//   check [--json] INDEX.IND ...           indexes on their own
//
// Every finding is one line on stdout (with --json one JSON object), then one summary
// line: "FILES: ok" or the number of problems (and warnings). Status 0 when there is no
// problem (warnings do not count), 1 otherwise.
#pragma once

#include <string>
#include <vector>

namespace qv::tool {

int RunCheck(const std::vector<std::string>& files, bool json);

}  // namespace qv::tool
