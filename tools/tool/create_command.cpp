#include "tools/tool/create_command.h"

#include <vector>

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/pc.h"
#include "table/dbf_file.h"
#include "table/memo_file.h"
#include "table/work_areas.h"
#include "tools/tool/table_create.h"
#include "tools/tool/tool_messages.h"

namespace qv::tool {

int CreateCommand(const std::string& name_in, const std::string& spec) {
  std::vector<FieldDescriptor> fields;
  std::string error;
  if (!ParseFieldSpec(spec, fields, error)) return Problem(error);
  std::string name = DefaultExt(name_in, "DBF");
  if (dos::FileExists(name)) return Problem(name + ": already exists; not replaced");
  bool memo = false;
  for (const FieldDescriptor& f : fields) memo = memo || f.type == 'M';
  std::string memo_name = ForceExt(name, "DBT");
  if (memo && dos::FileExists(memo_name)) return Problem(memo_name + ": already exists");
  pc::DateTime now = pc::Now();
  std::string bytes = NewTableBytes(fields, now.year, now.month, now.day);
  dos::Handle h;
  int rc = dos::Create(name, h);
  uint32_t written = 0;
  if (rc == 0) rc = dos::WriteAt(h, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
  if (rc == 0 && written < bytes.size()) rc = 101;
  if (h != dos::kNoHandle) dos::Close(h);
  if (rc != 0) return Problem(WriteProblem(name, rc));
  if (memo) {
    rc = dos::Create(memo_name, h);
    if (rc == 0) rc = WriteEmptyMemoFile(h);
    if (h != dos::kNoHandle) dos::Close(h);
    if (rc != 0) return Problem(WriteProblem(memo_name, rc));
  }
  return kOk;
}

}  // namespace qv::tool
