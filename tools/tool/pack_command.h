// quilvara-tool pack TABLE: removes the records marked deleted and compacts the memo
// file with them, as the catalogue's Clean does. Index files are not touched (the tool
// has no key makers): the table's indexes must be rebuilt afterwards, from the
// catalogue's data files menu.
#pragma once

#include <string>

namespace qv::tool {

// Packs the table; 0 done, 1 a problem (reported on stderr with the file's name).
int PackCommand(const std::string& table);

}  // namespace qv::tool
