#include "tools/tool/tool_messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "table/errors.h"
#include "table/in_use.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "table/write_refusal.h"
#include "tools/tool/text_codec.h"
#include "tools/tool/tool_files.h"

namespace qv::tool {

int Problem(const std::string& what) {
  std::fprintf(stderr, "quilvara-tool: %s\n", DisplayText(what).c_str());
  return kProblem;
}

std::string Engine() {
  const FileInUse& held = LastFileInUse();
  if (ErrorCode() == 214 && !held.file.empty())
    return InUseText(BaseFileName(held.file), held.pid, " ") + " Nothing was changed.";
  if (ErrorCode() == kNotWrittenHere && !LastWriteRefusal().empty())
    return LastWriteRefusal() + ". Nothing was changed.";
  // The text names the file and the operation; the reason ("disk full", "memo file write
  // error") comes with it.
  return ErrorReport();
}

std::string WriteProblem(const std::string& name, int rc) {
  if (rc == dos::kSharingViolation)
    return InUseText(name, dos::LockHolder(name), " ") + " Nothing was changed.";
  return name + ": cannot write: " + ErrorMessage(rc);
}

std::string OpenProblem(const std::string& name) {
  const std::string table = DefaultExt(name, "DBF");
  for (const std::string& file : {table, ForceExt(table, "DBT")}) {
    const std::string what = NotRegularFile(file);
    if (!what.empty()) return file + ": " + what + ", not a regular file; not read";
  }
  return name + ": " + Engine();
}

bool OpenTable(const std::string& name) {
  Select(1);
  USE(name);
  if (ErrorCode() != 0) {
    Problem(OpenProblem(name));
    return false;
  }
  return true;
}

namespace {
int g_output_errno = 0;  // the reason of the first failed write OutputFailed saw
}  // namespace

bool OutputFailed() {
  if (std::ferror(stdout) == 0) return false;
  // Asked right after the write that failed: errno still holds its reason.
  if (g_output_errno == 0) g_output_errno = errno;
  return true;
}

int FinishOutput(int status) {
  // What failed after every change had landed and was counted (a header's date of last
  // update, say) is said, and does not change the status: the change is done.
  const std::string warnings = TakeWarnings();
  for (size_t at = 0; !warnings.empty() && at <= warnings.size();) {
    const size_t nl = std::min(warnings.find('\n', at), warnings.size());
    std::fprintf(stderr, "quilvara-tool: warning: %s\n",
                 DisplayText(warnings.substr(at, nl - at)).c_str());
    at = nl + 1;
  }
  // The flush writes what is buffered; when an earlier write failed, its reason was kept
  // (or the flush gives it again). A write that failed inside the last output call (a
  // text longer than the buffer) has its reason in errno still: kept first.
  OutputFailed();
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int flush_errno = errno;
  if (flushed && std::ferror(stdout) == 0) return status;
  int reason = g_output_errno ? g_output_errno : flush_errno;
  if (reason == 0) reason = EIO;
  Problem(std::string("standard output: ") + std::strerror(reason));
  return kProblem;
}

}  // namespace qv::tool
