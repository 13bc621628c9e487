// The case-blind word scanner of Search: every place in a buffer where one word
// occurs, whatever the case of its letters.
//
// Three loops give the same places in the same order. The portable one skips along
// the folded bytes (a Horspool scan); the vector ones test 16 (SSE2, always there on
// x86-64) or 32 places at a time (AVX2, taken only when the processor has it) for
// the word's first and last byte in either case, and compare the bytes between only
// where both fit. A scanner takes the widest loop the processor runs; tests force
// one to compare them. Nothing here fails or allocates while scanning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace qv {

// The case folding Search uses: a-z and the accented code page 437 letters that have
// capitals become those capitals; every other byte is unchanged. The same under every
// country setting.
uint8_t SearchUpCase(uint8_t c);

enum class ScanLoop { kPortable, kSse2, kAvx2 };

// Whether this build, on this processor, has the loop.
bool ScanLoopAvailable(ScanLoop loop);
// The loop new scanners take: the widest available, or the one ForceScanLoop set
// (tests; std::nullopt goes back to the widest; an unavailable loop is not taken).
ScanLoop DefaultScanLoop();
void ForceScanLoop(std::optional<ScanLoop> loop);

class WordScanner {
 public:
  // `word`: not empty, every byte already SearchUpCase'd.
  explicit WordScanner(std::string word, ScanLoop loop = DefaultScanLoop());

  // Writes to `at`, ascending, the places i in [from, to) where the word starts, at
  // most `room` (> 0) of them, and returns how many. `from` moves on to the first
  // place not yet looked at: `to` once [from, to) is done. Bytes buf[from] up to
  // buf[to + length - 2] are read, so the caller's buffer must hold them.
  size_t Find(const uint8_t* buf, size_t& from, size_t to, uint32_t* at, size_t room) const;

  // Calls found(i) for every place i in [from, to), in order, until found returns
  // false (then Scan returns false).
  template <class F>
  bool Scan(const uint8_t* buf, size_t from, size_t to, F&& found) const {
    uint32_t at[64];
    while (from < to) {
      const size_t n = Find(buf, from, to, at, 64);
      for (size_t k = 0; k < n; ++k)
        if (!found(static_cast<size_t>(at[k]))) return false;
    }
    return true;
  }

  size_t length() const { return word_.size(); }
  ScanLoop loop() const { return loop_; }

 private:
  std::string word_;
  ScanLoop loop_;
  uint32_t shift_[256];  // Horspool skip for each byte as found (folded on the way)
  uint8_t first_[2];     // the word's first byte and the other byte that folds to it
  uint8_t last_[2];      // the same for its last byte
};

}  // namespace qv
