// Files held by another program (see in_use.h).
#include "table/in_use.h"

#include "platform/dos_files.h"
#include "table/errors.h"
#include "table/table_state.h"

namespace qv {

bool IsInUseError(int dos_error) {
  return dos_error == dos::kSharingViolation;
}

// The separator goes in only with the process sentence: pid 12 adds "Process 12 has it open.",
// while pid 0 ends the text after "program."
std::string InUseText(const std::string& name, long pid, const std::string& between) {
  std::string text = name + " is in use by another program.";
  if (pid > 0) text += between + "Process " + std::to_string(pid) + " has it open.";
  return text;
}

// Overwrites the shared record that LastFileInUse returns, so both give the same pid.
std::string NoteFileInUse(const std::string& file, const std::string& operation) {
  FileInUse& last = table_internal::State().file_in_use;
  last.file = file;
  last.pid = dos::LockHolder(file);
  return InUseText(file, last.pid, " ") + " [" + operation + "]";
}

void RaiseInUse(const std::string& file, const std::string& operation) {
  RaiseError(214, NoteFileInUse(file, operation));
}

const FileInUse& LastFileInUse() {
  return table_internal::State().file_in_use;
}

// A colon separates too: C:A.DBF gives A.DBF, and a name ending in a separator gives an empty
// string.
std::string BaseFileName(const std::string& file) {
  size_t slash = file.find_last_of("\\/:");
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace qv
