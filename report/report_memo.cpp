#include "report/report_memo.h"

#include "table/memo.h"

namespace qv {

std::vector<std::string> ReportMemoLines(int32_t block) {
  if (block <= 0 || !MemoOpen()) return {};
  MemoBuffer text;
  if (!ReadMemo(block, text)) return {};
  // Carriage returns and soft-return marks print as blanks.
  for (std::string& line : text.lines)
    for (char& c : line)
      if (c == '\r' || static_cast<uint8_t>(c) == 0x8D) c = ' ';
  return text.lines;
}

}  // namespace qv
