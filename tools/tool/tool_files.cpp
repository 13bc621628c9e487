/*
 * Reads a file's bytes in a single call, tells from the host's file status what a name stands for,
 * and sorts names into kinds by extension without opening anything. The functions share no state.
 */
#include "tools/tool/tool_files.h"

#include <sys/stat.h>

#include <cctype>

#include "platform/dos_files.h"
#include "platform/dos_names.h"

namespace qv::tool {

bool ReadWholeFile(const std::string& name, std::string& bytes) {
  dos::Handle h;
  if (dos::Open(name, dos::OpenMode::kReadOnly, h) != 0) return false;
  uint32_t size = 0, got = 0;
  int rc = dos::Size(h, size);
  if (rc == 0) {
    // The buffer must have its full size before ReadAt writes into it. A failed read therefore
    // leaves bytes changed, while a failed open leaves it alone.
    bytes.assign(size, '\0');
    rc = dos::ReadAt(h, 0, bytes.data(), size, got);
  }
  dos::Close(h);
  // A short read counts as failure, so a partly filled buffer is not reported as the file.
  return rc == 0 && got == size;
}

std::string NotRegularFile(const std::string& name) {
  struct stat st;
  const std::string path = dos::HostPath(name);
  // stat follows symbolic links, so a link to a folder is reported as a folder.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a file";
}

namespace {

std::string Extension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of('/');
  // A dot before the last slash belongs to a folder: data.v1/PEOPLE has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

FileKind KindOfFile(const std::string& name) {
  const std::string ext = Extension(name);
  if (ext == "IND") return FileKind::kIndex;
  if (ext == "DBT" || ext == "FPT") return FileKind::kMemo;
  if (ext == "FRM") return FileKind::kReportForm;
  return FileKind::kTable;
}

}  // namespace qv::tool
