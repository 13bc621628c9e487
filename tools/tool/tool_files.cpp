#include "tools/tool/tool_files.h"

#include "platform/dos_files.h"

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

}  // namespace qv::tool
