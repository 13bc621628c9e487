// Fuzzes the intent file that a replacement of a table's files leaves beside the table
// (table/file_replace.h): the input is the intent file, the table, its memo file and
// their work files are small fixed files. Finishing the replacement never loses a file:
// - the table and the memo file each hold their old or their new bytes, never none;
// - a work file that was put in place is gone, one that was not is untouched;
// - the intent file is gone afterwards, unless finishing reported an error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/dos_dir.h"
#include "platform/dos_names.h"
#include "platform/kit_reset.h"
#include "table/file_replace.h"

namespace {

#define Rule(ok) QV_FUZZ_RULE(ok)

const std::string kDir = qv::fuzz::WorkDir("file-replace");
const std::string kTable = kDir + "/R.DBF";

struct Pair {
  std::string file, work, old_bytes, new_bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  qv::KitReset();
  const Pair pairs[] = {{kDir + "/R.DBF", kDir + "/R.$$F", "old table", "new table"},
                        {kDir + "/R.DBT", kDir + "/R.$$$", "old memo", "new memo"}};
  for (const Pair& p : pairs) {
    if (!qv::fuzz::WriteFile(p.file, p.old_bytes) || !qv::fuzz::WriteFile(p.work, p.new_bytes))
      return 0;
  }
  const std::string intent = kDir + "/R.$$R";
  if (!qv::fuzz::WriteFile(intent, std::string(reinterpret_cast<const char*>(data), size)))
    return 0;
  const int rc = qv::CompleteTableReplace(kTable);
  Rule(rc != 0 || !qv::dos::FileExists(intent));
  for (const Pair& p : pairs) {
    const std::string now = qv::fuzz::ReadFile(p.file);
    Rule(now == p.old_bytes || now == p.new_bytes);
    if (now == p.new_bytes) Rule(!qv::dos::FileExists(p.work));
    if (now == p.old_bytes) Rule(qv::fuzz::ReadFile(p.work) == p.new_bytes);
    qv::dos::Delete(p.work);
  }
  qv::dos::Delete(intent);
  return 0;
}
