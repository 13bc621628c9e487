// Encoding and decoding of the index file's header and nodes (see index_layout.h).
#include "index/index_layout.h"

#include <algorithm>

#include "platform/byte_order.h"

namespace qv::idx {

namespace {

using bytes::GetLe16;
using bytes::PutLe16;

// Turns headers and nodes into their fixed byte layout and back, and orders keys. Encode and
// Decode rely on the same offsets, so they must change together. Decoding checks nothing;
// OpenIndexFile and ReadNode test the signature, length byte and node number.
void Put32(uint8_t* p, int32_t v) {
  bytes::PutLe32(p, static_cast<uint32_t>(v));
}
int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(bytes::GetLe32(p));
}

}  // namespace

void IndexHeader::Encode(uint8_t* out) const {
  // Leaves the reserved bytes 11-12 and 17-20 zero.
  std::memset(out, 0, kIndexHeaderSize);
  PutLe16(out, signature);
  Put32(out + 2, first_rec);
  Put32(out + 6, last_rec);
  out[10] = key_length;
  Put32(out + 13, rec_count);
}

IndexHeader IndexHeader::Decode(const uint8_t* in) {
  IndexHeader h;
  h.signature = GetLe16(in);
  h.first_rec = Get32(in + 2);
  h.last_rec = Get32(in + 6);
  h.key_length = in[10];
  h.rec_count = Get32(in + 13);
  return h;
}

void IndexNode::Encode(uint8_t* out, int key_length) const {
  Put32(out, rec_no);
  Put32(out + 4, node_no);
  Put32(out + 8, right);
  Put32(out + 12, left);
  Put32(out + 16, parent);
  out[20] = static_cast<uint8_t>(key_length);
  // A shorter key is padded with zeros: 3 key bytes in a length of 5 end in two zero bytes.
  std::memset(out + 21, 0, key_length);
  std::memcpy(out + 21, key, std::min<int>(key_len, key_length));
}

void IndexNode::Decode(const uint8_t* in, int key_length) {
  rec_no = Get32(in);
  node_no = Get32(in + 4);
  right = Get32(in + 8);
  left = Get32(in + 12);
  parent = Get32(in + 16);
  key_len = static_cast<uint8_t>(key_length);
  std::memcpy(key, in + 21, key_length);
}

int CompareKeys(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c;
  // On a common prefix the length decides: "AB" comes before "ABC".
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace qv::idx
