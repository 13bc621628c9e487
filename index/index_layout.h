// The index file's layout on disk, and the pure encoding and decoding of its header
// and node records from bytes. The index engine (index_file.h) reads and writes
// through these; the table tool's checker takes files apart with the same ones, so
// the layout is written down once.
//
// An index file holds one binary search tree of keys of one table, one key per node,
// as an array of fixed-size records: record 0 is the header, every other record one
// node, and the root is always node 1. Every record, the header's included, is
// node size = key length + 21 bytes long; record n starts at byte n * node size. All
// integers are little-endian.
//
// Record 0 (the first 21 bytes; the rest of the record is filler, never read):
//
//   OFFSET  SIZE  MEANING
//   0       2     signature 0x5431 (bytes 0x31 0x54)
//   2       4     FirstRecNo: record number of the first key in order, 0 when empty
//   6       4     LastRecNo: record number of the last key in order, 0 when empty
//   10      1     key length (0 to 100)
//   11      2     reserved, zero
//   13      4     RecCount: records of the table the index covers; the change mark
//                 (four bytes 0xFF) while changes the header does not describe yet
//                 are under way
//   17      4     reserved, zero
//
// Node record n (n >= 1):
//
//   OFFSET  SIZE  MEANING
//   0       4     RecNo: the table record of this key (0 in the root of an empty index)
//   4       4     NodeNo: n itself, never 0
//   8       4     Right: child with keys >= this key, 0 for none
//   12      4     Left: child with keys < this key, 0 for none
//   16      4     Parent: 0 for the root
//   20      1     key length byte (always the file's key length)
//   21      KL    key bytes
//
// In-order traversal gives the keys in ascending unsigned byte order; equal keys lie in
// the right subtree of the first of them. An empty table's index holds one placeholder
// node 1 (all zero but NodeNo 1 and the length byte). Records freed by removals are
// not recorded and may stay in the file unreachable.
//
// The change mark: before the first node write after an open, the engine writes 0xFF
// into the four RecCount bytes (a count no table has) and commits it; close writes the
// real header. A file that still carries the mark was left in the middle of a change
// and is rebuilt at the next start.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qv::idx {

constexpr uint16_t kIndexSignature = 0x5431;
constexpr int kIndexHeaderSize = 21;
constexpr int kRecCountOffset = 13;
constexpr int32_t kChangeMark = -1;  // RecCount 0xFF 0xFF 0xFF 0xFF
constexpr int kMaxKeyLength = 100;
constexpr int kNodeLengthByte = 20;  // of a node record: the key length byte, then the key
constexpr int kMaxNodeSize = kIndexHeaderSize + kMaxKeyLength;  // 121

struct IndexHeader {
  uint16_t signature = kIndexSignature;
  int32_t first_rec = 0;
  int32_t last_rec = 0;
  uint8_t key_length = 0;
  int32_t rec_count = 0;

  void Encode(uint8_t* out) const;  // 21 bytes
  static IndexHeader Decode(const uint8_t* in);
};

// One node record in memory. The key is kept with the file's key length.
struct IndexNode {
  int32_t rec_no = 0;
  int32_t node_no = 0;
  int32_t right = 0;
  int32_t left = 0;
  int32_t parent = 0;
  uint8_t key_len = 0;
  char key[kMaxKeyLength] = {};

  std::string_view Key() const { return std::string_view(key, key_len); }
  void SetKey(std::string_view k) {
    key_len = static_cast<uint8_t>(k.size());
    std::memcpy(key, k.data(), k.size());
  }
  // Writes node size bytes (key_length + 21).
  void Encode(uint8_t* out, int key_length) const;
  void Decode(const uint8_t* in, int key_length);
};

// Unsigned byte comparison of two keys, shorter first on a common prefix.
int CompareKeys(std::string_view a, std::string_view b);

}  // namespace qv::idx
