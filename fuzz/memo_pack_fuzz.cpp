// Fuzzes memo files reached through their table: the first four bytes are the memo
// links of a four-record table (block numbers 0-255), the rest is the memo file. Every
// memo is read, then the memo file is compacted, then a record is deleted and the table
// packed. Nothing may be lost or changed on the way:
// - a compaction that fails leaves the table and the memo file byte for byte as they
//   were, with an error that has its text;
// - a compaction that succeeds leaves every memo reading as it read before;
// - packing keeps every memo of the records it keeps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/exit.h"
#include "platform/kit_reset.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/table_init.h"
#include "table/work_areas.h"

namespace {

#define Rule(ok) QV_FUZZ_RULE(ok)

// Files in the working directory the fuzz script gives the target, one directory per
// process.
const std::string kDir = qv::fuzz::WorkDir("memo-pack");
const std::string kTable = kDir + "/M.DBF";
const std::string kMemo = kDir + "/M.DBT";
constexpr int kRecords = 4;

// M.DBF: ID C(2), NOTES M; the links as given.
std::string TableBytes(const uint8_t* links) {
  int record = 0;
  std::string b =
      qv::fuzz::TableHeader({{"ID", 'C', 2, 0}, {"NOTES", 'M', 10, 0}}, kRecords, record);
  for (int r = 0; r < kRecords; ++r) {
    char row[16];
    std::snprintf(row, sizeof row, " %02d%10s", r + 1,
                  links[r] ? std::to_string(links[r]).c_str() : "");
    b += row;
  }
  return b + "\x1A";
}

// The memo of each record: its lines, or "?" when it cannot be read.
std::vector<std::vector<std::string>> Memos() {
  std::vector<std::vector<std::string>> all;
  qv::GoTop();
  while (!qv::dEOF() && qv::ErrorCode() == 0) {
    const std::string raw = qv::FieldText(2);
    const int32_t block = static_cast<int32_t>(std::strtol(raw.c_str(), nullptr, 10));
    qv::MemoBuffer text;
    if (qv::ReadMemo(block, text)) {
      all.push_back(text.lines);
    } else {
      all.push_back({"?"});
    }
    qv::ClearError();
    qv::SKIP(1);
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kRecords || size > 64 * 1024) return 0;
  qv::KitReset();
  qv::UseThrowingTerminator();
  qv::InitTableKit();
  qv::InitMemo();
  const std::string table = TableBytes(data);
  const std::string memo(reinterpret_cast<const char*>(data) + kRecords, size - kRecords);
  if (!qv::fuzz::WriteFile(kTable, table) || !qv::fuzz::WriteFile(kMemo, memo)) return 0;
  qv::NonFatalErrors quiet;
  qv::USE(kTable);
  if (qv::ErrorCode() != 0) {
    Rule(!qv::ErrorText().empty());
    return 0;
  }
  const auto before = Memos();
  Rule(before.size() == kRecords);

  qv::ClearError();
  qv::PackMemoFile();
  if (qv::ErrorCode() != 0) {
    Rule(!qv::ErrorText().empty());
    qv::USE("");
    Rule(qv::fuzz::ReadFile(kTable) == table && qv::fuzz::ReadFile(kMemo) == memo);
    return 0;
  }
  bool all_read = true;
  for (const auto& m : before) all_read = all_read && !(m.size() == 1 && m[0] == "?");
  Rule(all_read);  // a memo that cannot be read cannot have been copied
  Rule(Memos() == before);

  qv::ClearError();
  qv::GO(2);
  qv::DeleteRec();
  qv::Pack();
  Rule(qv::ErrorCode() == 0 && qv::RecCount() == kRecords - 1);
  auto kept = before;
  kept.erase(kept.begin() + 1);
  Rule(Memos() == kept);
  qv::USE("");
  qv::USE(kTable);
  Rule(qv::ErrorCode() == 0 && Memos() == kept);
  qv::USE("");
  return 0;
}
