// Test support: the bytes of a sound index file built independently of the index
// engine, for the checker's fuzz target and benchmark. Header-only.
//
// Record n has keys[n - 1] (each key_length bytes). The tree is balanced over the keys
// in order, equal keys in record order with each one to the right of the first of
// them; node 1 is the root and the nodes are numbered level by level:
//
//   OFFSET  SIZE  MEANING (record 0: header; records 1...: nodes; each KL + 21 bytes)
//   0       2     signature 0x5431           | record number
//   2       4     first key's record         | 4: node number, 8: right, 12: left
//   6       4     last key's record          | 16: parent
//   10      1     key length                 | 20: length byte, 21: the key
//   13      4     record count
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

inline std::string SoundIndexBytes(const std::vector<std::string>& keys, uint8_t kl) {
  std::vector<std::pair<std::string, int32_t>> e;
  for (size_t i = 0; i < keys.size(); ++i) e.emplace_back(keys[i], static_cast<int32_t>(i + 1));
  std::sort(e.begin(), e.end());
  const size_t size = kl + 21u;
  struct N {
    int32_t rec, right = 0, left = 0, parent;
    std::string key;
  };
  std::vector<N> nodes(1);
  struct Span {
    size_t lo, hi;
    int32_t parent;
    int side;
  };
  std::vector<Span> queue;
  if (!e.empty()) queue.push_back({0, e.size(), 0, 0});
  for (size_t q = 0; q < queue.size(); ++q) {
    const Span s = queue[q];
    size_t m = (s.lo + s.hi) / 2;
    while (m > s.lo && e[m - 1].first == e[m].first) --m;
    const auto n = static_cast<int32_t>(nodes.size());
    nodes.push_back(N{e[m].second, 0, 0, s.parent, e[m].first});
    if (s.side == 1) nodes[static_cast<size_t>(s.parent)].left = n;
    if (s.side == 2) nodes[static_cast<size_t>(s.parent)].right = n;
    if (s.lo < m) queue.push_back({s.lo, m, n, 1});
    if (m + 1 < s.hi) queue.push_back({m + 1, s.hi, n, 2});
  }
  auto le = [](std::string& b, int32_t v) {
    for (int i = 0; i < 4; ++i)
      b += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  };
  std::string b = "\x31\x54";
  le(b, e.empty() ? 0 : e.front().second);
  le(b, e.empty() ? 0 : e.back().second);
  b += static_cast<char>(kl);
  b += std::string(2, '\0');
  le(b, static_cast<int32_t>(keys.size()));
  b.resize(size, '\0');
  if (e.empty()) {
    le(b, 0), le(b, 1), le(b, 0), le(b, 0), le(b, 0);
    b += static_cast<char>(kl) + std::string(kl, '\0');
  }
  for (size_t n = 1; n < nodes.size(); ++n) {
    le(b, nodes[n].rec), le(b, static_cast<int32_t>(n)), le(b, nodes[n].right);
    le(b, nodes[n].left), le(b, nodes[n].parent);
    b += static_cast<char>(kl) + nodes[n].key;
  }
  return b;
}

}  // namespace qv::test
