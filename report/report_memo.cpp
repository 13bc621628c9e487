#include "report/report_memo.h"

namespace qv {

std::vector<std::string> ReportMemoLines(int32_t block) {
  (void)block;
  return {};  // replaced when the memo unit's reader is wired in
}

}  // namespace qv
