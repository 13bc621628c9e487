#include "tools/tool/create_command.h"

#include <cstdio>
#include <vector>

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/pc.h"
#include "table/dbf_file.h"
#include "table/file_replace.h"
#include "table/memo_file.h"
#include "table/work_areas.h"
#include "tools/tool/table_create.h"
#include "tools/tool/tool_messages.h"

namespace qv::tool {

namespace {

// Writes one new work file (made new, never through a link), commits and closes it.
int WriteWork(const std::string& work, const std::string& bytes, bool empty_memo) {
  dos::Handle h = dos::kNoHandle;
  int rc = dos::CreateWork(work, h);
  if (rc != 0) return rc;
  uint32_t written = 0;
  if (empty_memo) {
    rc = WriteEmptyMemoFile(h);
  } else {
    rc = dos::WriteAt(h, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
    if (rc == 0 && written < bytes.size()) rc = 101;
  }
  if (rc == 0) rc = dos::Commit(h);
  const int closed = dos::Close(h);
  return rc != 0 ? rc : closed;
}

}  // namespace

int CreateCommand(const std::string& name_in, const std::string& spec) {
  std::vector<FieldDescriptor> fields;
  std::string error;
  if (!ParseFieldSpec(spec, fields, error)) return Problem(error);
  std::string name = DefaultExt(name_in, "DBF");
  // A create (or a pack) killed between its renames left an intent file whose work files
  // were complete: it is finished first, as opening the table would.
  const bool pending = dos::PlainFileExists(ForceExt(name, kIntentExt));
  if (int rc = CompleteTableReplace(name)) return Problem(WriteProblem(name, rc));
  if (pending)
    std::fprintf(stderr, "quilvara-tool: %s: an interrupted change was finished\n", name.c_str());
  // Any entry of the name counts, a link that leads nowhere too: nothing is written
  // through one.
  if (dos::EntryExists(name)) return Problem(name + ": already exists; not replaced");
  bool memo = false;
  for (const FieldDescriptor& f : fields) memo = memo || f.type == 'M';
  std::string memo_name = ForceExt(name, "DBT");
  if (memo && dos::EntryExists(memo_name)) return Problem(memo_name + ": already exists");
  pc::DateTime now = pc::Now();
  std::string bytes = NewTableBytes(fields, now.year, now.month, now.day);

  // Both files are written under work names and put in place together (memo file first)
  // through the intent file, so a kill leaves either nothing (stray work files, which the
  // next create writes over) or a pair that the next create or open finishes.
  const FileSwap table_swap{kTableWorkExt, "DBF"}, memo_swap{kMemoWorkExt, "DBT"};
  const std::string table_work = TableWorkFile(name, table_swap);
  const std::string memo_work = TableWorkFile(name, memo_swap);
  int rc = WriteWork(table_work, bytes, false);
  std::string failed = name;
  if (rc == 0 && memo) {
    rc = WriteWork(memo_work, "", true);
    if (rc != 0) failed = memo_name;
  }
  if (rc == 0) {
    std::vector<FileSwap> swaps;
    if (memo) swaps.push_back(memo_swap);
    swaps.push_back(table_swap);
    rc = ReplaceTableFiles(name, swaps);
    // An intent file left behind names complete work files: the next open finishes them.
    if (rc != 0 && dos::EntryExists(ForceExt(name, kIntentExt)))
      return Problem(WriteProblem(name, rc) + "; the next open of the table finishes it");
  }
  if (rc != 0) {
    // Never the work files of another program that holds them (32).
    if (rc != dos::kSharingViolation) {
      dos::Delete(table_work);
      if (memo) dos::Delete(memo_work);
    }
    return Problem(WriteProblem(failed, rc));
  }
  return kOk;
}

}  // namespace qv::tool
