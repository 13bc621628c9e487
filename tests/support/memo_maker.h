// Test support: memo files built byte by byte for every layer's tests, independently of
// the memo unit's own writer. Header-only.
//   OFFSET  SIZE  MEANING
//   0       4     next free block, little-endian
//   32      4     wasted blocks, little-endian
//   512     ...   block 1; each block 512 bytes, a text ends with 1Ah
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_order.h"

namespace qv::test {

// Four bytes little-endian.
inline std::string Le32(uint32_t v) {
  std::string b(4, '\0');
  bytes::PutLe32(b.data(), v);
  return b;
}

// A memo file: header with next free block and wasted count, then the given block
// contents from block 1 on (each padded to 512 bytes except the last).
inline std::string MemoBytes(uint32_t next_free, uint32_t wasted,
                             const std::vector<std::string>& blocks) {
  std::string b = Le32(next_free) + std::string(28, '\0') + Le32(wasted) + std::string(476, '\0');
  for (size_t i = 0; i < blocks.size(); ++i) {
    b += blocks[i];
    if (i + 1 < blocks.size()) b.resize((b.size() + 511) / 512 * 512, '\0');
  }
  return b;
}

}  // namespace qv::test
