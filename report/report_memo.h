// Memo texts for report columns: the lines of the current record's memo in the
// current work area's memo file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The memo text starting at block (0: none) split into its lines; soft and hard line
// ends both end a line. A memo that cannot be read gives no lines.
std::vector<std::string> ReportMemoLines(int32_t block);

}  // namespace qv
