// The word scanner of Search and its three loops.
#include "table/search_scan.h"

#include <array>

#include "platform/cpu_features.h"
#include "platform/pc_case.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_SCAN_AVX2 1
#endif

namespace qv {
namespace {

constexpr const std::array<uint8_t, 256>& kFold = pc::kUpperCase;

std::optional<ScanLoop>& Forced() {
  static std::optional<ScanLoop> forced;
  return forced;
}

// What the loops read of a scanner.
struct Pattern {
  const uint8_t* word;
  size_t length;
  const uint32_t* shift;
  uint8_t first[2];
  uint8_t last[2];
};

// The word's bytes between its first and its last match at s (those two do).
inline bool InnerMatches(const Pattern& p, const uint8_t* s) {
  for (size_t k = 1; k + 1 < p.length; ++k)
    if (kFold[s[k]] != p.word[k]) return false;
  return true;
}

// Each loop stops when `room` places are found (then `from` is the place after the
// last) or when it has no whole block of places left before `to` (then `from` is the
// first place it did not look at); the narrower loops and the portable one go on.
size_t FindPortable(const Pattern& p, const uint8_t* buf, size_t& from, size_t to, uint32_t* at,
                    size_t room) {
  const size_t m1 = p.length - 1;
  const uint8_t first = p.word[0], last = p.word[m1];
  size_t n = 0;
  for (size_t i = from; i < to;) {
    const uint8_t c = buf[i + m1];
    if (kFold[c] == last && kFold[buf[i]] == first && InnerMatches(p, buf + i)) {
      at[n++] = static_cast<uint32_t>(i);
      if (n == room) {
        from = i + 1;
        return n;
      }
    }
    i += p.shift[c];
  }
  from = to;
  return n;
}

// Takes the places i + k for the bits k of `mask` (candidates: first and last byte fit)
// whose inner bytes match; true when `room` is reached, `from` then the place after.
inline bool TakePlaces(const Pattern& p, const uint8_t* buf, size_t i, uint64_t mask, uint32_t* at,
                       size_t& n, size_t room, size_t& from) {
  for (; mask != 0; mask &= mask - 1) {
    const size_t j = i + static_cast<size_t>(__builtin_ctzll(mask));
    if (!InnerMatches(p, buf + j)) continue;
    at[n++] = static_cast<uint32_t>(j);
    if (n == room) {
      from = j + 1;
      return true;
    }
  }
  return false;
}

#if defined(__SSE2__)
size_t FindSse2(const Pattern& p, const uint8_t* buf, size_t& from, size_t to, uint32_t* at,
                size_t room) {
  const size_t m1 = p.length - 1;
  const __m128i f0 = _mm_set1_epi8(static_cast<char>(p.first[0]));
  const __m128i f1 = _mm_set1_epi8(static_cast<char>(p.first[1]));
  const __m128i l0 = _mm_set1_epi8(static_cast<char>(p.last[0]));
  const __m128i l1 = _mm_set1_epi8(static_cast<char>(p.last[1]));
  size_t n = 0, i = from;
  for (; i + 16 <= to; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + i + m1));
    const __m128i hit = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1)),
                                      _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1)));
    const uint64_t mask = static_cast<uint32_t>(_mm_movemask_epi8(hit));
    if (mask != 0 && TakePlaces(p, buf, i, mask, at, n, room, from)) return n;
  }
  from = i;
  return n;
}
#endif

#if defined(QV_SCAN_AVX2)
// The places among the 32 from s where the first and the last byte fit.
__attribute__((target("avx2"))) inline __m256i Hits32(const uint8_t* s, size_t m1, __m256i f0,
                                                      __m256i f1, __m256i l0, __m256i l1) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + m1));
  return _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, f0), _mm256_cmpeq_epi8(a, f1)),
                          _mm256_or_si256(_mm256_cmpeq_epi8(b, l0), _mm256_cmpeq_epi8(b, l1)));
}

// Two blocks of 32 places a turn; a turn with no candidate in either costs one test.
__attribute__((target("avx2"))) size_t FindAvx2(const Pattern& p, const uint8_t* buf, size_t& from,
                                                size_t to, uint32_t* at, size_t room) {
  const size_t m1 = p.length - 1;
  const __m256i f0 = _mm256_set1_epi8(static_cast<char>(p.first[0]));
  const __m256i f1 = _mm256_set1_epi8(static_cast<char>(p.first[1]));
  const __m256i l0 = _mm256_set1_epi8(static_cast<char>(p.last[0]));
  const __m256i l1 = _mm256_set1_epi8(static_cast<char>(p.last[1]));
  size_t n = 0, i = from;
  for (; i + 64 <= to; i += 64) {
    const __m256i h0 = Hits32(buf + i, m1, f0, f1, l0, l1);
    const __m256i h1 = Hits32(buf + i + 32, m1, f0, f1, l0, l1);
    if (_mm256_testz_si256(_mm256_or_si256(h0, h1), _mm256_or_si256(h0, h1))) continue;
    const uint64_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(h0)) |
                          static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(h1)))
                              << 32;
    if (TakePlaces(p, buf, i, mask, at, n, room, from)) return n;
  }
  from = i;
  return n;
}
#endif

}  // namespace

uint8_t SearchUpCase(uint8_t c) {
  return kFold[c];
}

bool ScanLoopAvailable(ScanLoop loop) {
  switch (loop) {
    case ScanLoop::kPortable:
      return true;
    case ScanLoop::kSse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case ScanLoop::kAvx2:
#if defined(QV_SCAN_AVX2)
      return cpu::HasAvx2();
#else
      return false;
#endif
  }
  return false;
}

ScanLoop DefaultScanLoop() {
  if (Forced() && ScanLoopAvailable(*Forced())) return *Forced();
  for (ScanLoop loop : {ScanLoop::kAvx2, ScanLoop::kSse2})
    if (ScanLoopAvailable(loop)) return loop;
  return ScanLoop::kPortable;
}

void ForceScanLoop(std::optional<ScanLoop> loop) {
  Forced() = loop;
}

WordScanner::WordScanner(std::string word, ScanLoop loop)
    : word_(std::move(word)), loop_(ScanLoopAvailable(loop) ? loop : ScanLoop::kPortable) {
  const size_t m = word_.size();
  uint32_t shift_up[256];
  for (uint32_t& s : shift_up) s = static_cast<uint32_t>(m);
  for (size_t i = 0; i + 1 < m; ++i)
    shift_up[static_cast<uint8_t>(word_[i])] = static_cast<uint32_t>(m - 1 - i);
  for (int c = 0; c < 256; ++c) shift_[c] = shift_up[kFold[c]];
  // The byte that folds to a capital, when there is one (at most one per capital).
  auto other = [](uint8_t u) {
    for (int c = 0; c < 256; ++c)
      if (c != u && kFold[c] == u) return static_cast<uint8_t>(c);
    return u;
  };
  first_[0] = static_cast<uint8_t>(word_[0]);
  first_[1] = other(first_[0]);
  last_[0] = static_cast<uint8_t>(word_[m - 1]);
  last_[1] = other(last_[0]);
}

size_t WordScanner::Find(const uint8_t* buf, size_t& from, size_t to, uint32_t* at,
                         size_t room) const {
  if (from >= to) {
    from = to;
    return 0;
  }
  const Pattern p{reinterpret_cast<const uint8_t*>(word_.data()),
                  word_.size(),
                  shift_,
                  {first_[0], first_[1]},
                  {last_[0], last_[1]}};
  size_t n = 0;
#if defined(QV_SCAN_AVX2)
  if (loop_ == ScanLoop::kAvx2) {
    n += FindAvx2(p, buf, from, to, at, room);
    if (n == room) return n;
  }
#endif
#if defined(__SSE2__)
  if (loop_ != ScanLoop::kPortable) {
    n += FindSse2(p, buf, from, to, at + n, room - n);
    if (n == room) return n;
  }
#endif
  return n + FindPortable(p, buf, from, to, at + n, room - n);
}

}  // namespace qv
