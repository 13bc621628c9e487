#include "tools/tool/tool_files.h"

#include <sys/stat.h>

#include "platform/dos_files.h"
#include "platform/dos_names.h"

namespace qv::tool {

bool ReadWholeFile(const std::string& name, std::string& bytes) {
  dos::Handle h;
  if (dos::Open(name, dos::OpenMode::kReadOnly, h) != 0) return false;
  uint32_t size = 0, got = 0;
  int rc = dos::Size(h, size);
  if (rc == 0) {
    bytes.assign(size, '\0');
    rc = dos::ReadAt(h, 0, bytes.data(), size, got);
  }
  dos::Close(h);
  return rc == 0 && got == size;
}

std::string NotRegularFile(const std::string& name) {
  struct stat st;
  const std::string path = dos::HostPath(name);
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a file";
}

}  // namespace qv::tool
