// quilvara-tool import TABLE FILE.csv: appends the records of a CSV file whose header
// row names fields of the table (in any order, any subset), memo texts included. Every
// row is converted and checked first, so a file with a bad value appends nothing.
#pragma once

#include <string>

namespace qv::tool {

// 0 done, 1 a problem (reported on stderr, naming the record and the column).
int ImportCommand(const std::string& table, const std::string& csv);

}  // namespace qv::tool
