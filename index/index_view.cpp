// The view an index's nodes are read through (see index_view.h).
#include "index/index_view.h"

#include <algorithm>

#include "platform/view_guard.h"

namespace qv::idx {

void ViewIndexFile(IndexFile& f) {
  f.view.Map(f.handle, static_cast<uint32_t>(f.records_in_file) * f.node_size);
}

bool CopyFromIndexView(IndexFile& f, int32_t n, uint8_t* to) {
  if (!f.view.OfFilesInForce()) return false;
  const uint32_t pos = static_cast<uint32_t>(n) * f.node_size;
  const uint8_t* bytes = f.view.Bytes(pos, f.node_size);
  if (bytes == nullptr) {
    const uint32_t length = static_cast<uint32_t>(f.records_in_file) * f.node_size;
    const uint32_t viewed = f.view.Length();
    if (length <= viewed || length - viewed < std::max(viewed / 8, kRemapBytes)) return false;
    ViewIndexFile(f);
    // Shorter than the nodes written to it: the file was cut.
    if (f.view.Length() < length) f.view.Release();
    bytes = f.view.Bytes(pos, f.node_size);
    if (bytes == nullptr) return false;
  }
  if (dos::CopyFromView(to, bytes, f.node_size)) return true;
  f.view.Release();
  return false;
}

}  // namespace qv::idx
