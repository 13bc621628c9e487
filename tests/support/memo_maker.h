// Test support: memo files built byte by byte for every layer's tests, independently of
// the memo unit's own writer (and the dBASE IV and FoxPro layouts it does not write).
// Header-only.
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

// A dBASE IV memo file: next free block 2, the table's name, the block size at offset
// 20 (0 for none), then one text from block 1 as a block header FF FF 08 00 with its
// length (the 8 bytes counted).
inline std::string Dbt4MemoBytes(uint16_t block_size, const std::string& text) {
  std::string b = Le32(2) + std::string(4, '\0') + "D4" + std::string(14, '\0');
  b.resize(512, '\0');
  b[20] = static_cast<char>(block_size & 0xFF);
  b[21] = static_cast<char>(block_size >> 8);
  return b + std::string("\xFF\xFF\x08\x00", 4) + Le32(8 + static_cast<uint32_t>(text.size())) +
         text;
}

// A FoxPro memo file: big-endian next free block 9 and block size 64, one text block
// (type 1, the length big-endian) from block 8.
inline std::string FptMemoBytes(const std::string& text) {
  std::string b(512, '\0');
  b[3] = 9;
  b[7] = 64;
  std::string block(8, '\0');
  block[3] = 1;
  bytes::PutBe32(reinterpret_cast<uint8_t*>(&block[4]), static_cast<uint32_t>(text.size()));
  return b + block + text;
}

}  // namespace qv::test
