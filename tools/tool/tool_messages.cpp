#include "tools/tool/tool_messages.h"

#include <cstdio>

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "table/errors.h"
#include "table/in_use.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv::tool {

int Problem(const std::string& what) {
  std::fprintf(stderr, "quilvara-tool: %s\n", what.c_str());
  return kProblem;
}

std::string Engine() {
  const FileInUse& held = LastFileInUse();
  if (ErrorCode() == 214 && !held.file.empty())
    return InUseText(BaseFileName(held.file), held.pid, " ") + " Nothing was changed.";
  return ErrorText().empty() ? ErrorMessage(ErrorCode()) : ErrorText();
}

std::string WriteProblem(const std::string& name, int rc) {
  if (rc == dos::kSharingViolation)
    return InUseText(name, dos::LockHolder(name), " ") + " Nothing was changed.";
  return name + ": cannot write: " + ErrorMessage(rc);
}

bool OpenTable(const std::string& name) {
  Select(1);
  USE(name);
  if (ErrorCode() != 0) {
    Problem(name + ": " + Engine());
    return false;
  }
  return true;
}

}  // namespace qv::tool
