// Gives the word scanner an arbitrary word and buffer and checks that every loop the
// machine has finds the same places as the portable one, and each of them a place where
// the folded word stands, with room for a few places at a time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "table/search_scan.h"

namespace {

std::vector<uint32_t> Places(const qv::WordScanner& s, const uint8_t* buf, size_t to, size_t room) {
  std::vector<uint32_t> all, at(room);
  size_t from = 0;
  while (from < to) {
    const size_t before = from;
    const size_t n = s.Find(buf, from, to, at.data(), room);
    if (n > room || (n == 0 && from <= before)) std::abort();
    all.insert(all.end(), at.begin(), at.begin() + n);
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte: the word's length (1 to 64) and the room (1 to 4 places).
  if (size < 2) return 0;
  const size_t m = 1 + (data[0] & 0x3F), room = 1 + (data[0] >> 6);
  if (size - 1 < m) return 0;
  std::string word;
  for (size_t k = 0; k < m; ++k) word += static_cast<char>(qv::SearchUpCase(data[1 + k]));
  // The buffer: the whole input after the length byte, the word's bytes included, in a
  // block of its own so that a read past its end is seen.
  const std::vector<uint8_t> buf(data + 1, data + size);
  const size_t to = buf.size() - m + 1;
  const qv::WordScanner portable(word, qv::ScanLoop::kPortable);
  const std::vector<uint32_t> expect = Places(portable, buf.data(), to, room);
  for (uint32_t i : expect)
    for (size_t k = 0; k < m; ++k)
      if (qv::SearchUpCase(buf[i + k]) != static_cast<uint8_t>(word[k])) std::abort();
  if (expect.empty() || expect[0] != 0) std::abort();  // the word stands at 0
  for (qv::ScanLoop loop : {qv::ScanLoop::kSse2, qv::ScanLoop::kAvx2}) {
    if (!qv::ScanLoopAvailable(loop)) continue;
    const qv::WordScanner s(word, loop);
    if (Places(s, buf.data(), to, room) != expect) std::abort();
  }
  return 0;
}
