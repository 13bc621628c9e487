// The byte vocabulary of the file formats: little- and big-endian integers read from
// and written into byte buffers. Every layer that takes file bytes apart or puts them
// together uses these, never a cast of a pointer into the buffer (buffers need not be
// aligned) and never a copy of the machine's own integer layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::bytes {

inline uint16_t GetLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t GetLe64(const uint8_t* p) {
  return static_cast<uint64_t>(GetLe32(p)) | (static_cast<uint64_t>(GetLe32(p + 4)) << 32);
}
inline uint16_t GetBe16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t GetBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLe64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void PutBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

// The same on char buffers (std::string data).
inline uint16_t GetLe16(const char* p) {
  return GetLe16(reinterpret_cast<const uint8_t*>(p));
}
inline uint32_t GetLe32(const char* p) {
  return GetLe32(reinterpret_cast<const uint8_t*>(p));
}
inline uint32_t GetBe32(const char* p) {
  return GetBe32(reinterpret_cast<const uint8_t*>(p));
}
inline void PutLe16(char* p, uint16_t v) {
  PutLe16(reinterpret_cast<uint8_t*>(p), v);
}
inline void PutLe32(char* p, uint32_t v) {
  PutLe32(reinterpret_cast<uint8_t*>(p), v);
}

}  // namespace qv::bytes
