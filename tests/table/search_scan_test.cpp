// The word scanner's loops against a plain model: every loop this machine has finds
// exactly the places where the folded word occurs, in order, on random bytes with the
// word put at every alignment and at the end of the part scanned, for words shorter
// and longer than each loop's block, with the accented letters that fold.
#include "table/search_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/table/search_fold_model.h"

namespace qv {
namespace {

using test::AnyCase;
using test::ModelFold;

std::vector<uint32_t> ModelPlaces(const std::vector<uint8_t>& buf, size_t from, size_t to,
                                  const std::string& word) {
  std::vector<uint32_t> at;
  for (size_t i = from; i < to; ++i) {
    size_t k = 0;
    while (k < word.size() && ModelFold(buf[i + k]) == static_cast<uint8_t>(word[k])) ++k;
    if (k == word.size()) at.push_back(static_cast<uint32_t>(i));
  }
  return at;
}

std::vector<ScanLoop> Loops() {
  std::vector<ScanLoop> loops;
  for (ScanLoop l : {ScanLoop::kPortable, ScanLoop::kSse2, ScanLoop::kAvx2})
    if (ScanLoopAvailable(l)) loops.push_back(l);
  return loops;
}

const char* Name(ScanLoop l) {
  return l == ScanLoop::kPortable ? "portable" : l == ScanLoop::kSse2 ? "sse2" : "avx2";
}

// Places found with room for `room` at a time.
std::vector<uint32_t> Found(const WordScanner& s, const std::vector<uint8_t>& buf, size_t from,
                            size_t to, size_t room) {
  std::vector<uint32_t> all, at(room);
  while (from < to) {
    const size_t before = from;
    const size_t n = s.Find(buf.data(), from, to, at.data(), room);
    EXPECT_LE(n, room);
    if (n == 0 && from == before) {
      ADD_FAILURE() << "no progress at " << from;
      break;
    }
    all.insert(all.end(), at.begin(), at.begin() + n);
  }
  return all;
}

TEST(SearchUpCaseTest, FoldsTheLettersThatHaveCapitalsAndNothingElse) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(SearchUpCase(static_cast<uint8_t>(c)), ModelFold(static_cast<uint8_t>(c)));
  }
}

TEST(WordScannerTest, EveryLoopFindsWhatTheModelFinds) {
  // Bytes drawn from a small alphabet so that first and last letters meet often, with
  // both cases and accented letters of both cases among them.
  const std::string alphabet = "abAB xX\x81\x9A\x84\x8E\xE1S.";
  // The words, folded; each is also put into the buffer in a mixed-case spelling.
  const std::vector<std::string> words = {
      "A",
      "\x9A",
      "AB",
      "X\x9A",
      std::string(15, 'A'),
      "ABABABABAB\x8E\x9A"
      "ABB",
      std::string("\x9A") + std::string(14, 'B') + "\x9A",
      "ABABABABABABABABA",
      std::string(31, 'B'),
      std::string(16, 'A') + std::string(16, 'B'),
      "X" + std::string(31, 'A') + "X",
      "\xE1SS",
  };
  std::mt19937 rng(24);
  const auto loops = Loops();
#if defined(__SSE2__)
  ASSERT_TRUE(ScanLoopAvailable(ScanLoop::kSse2));
#endif
  for (const std::string& word : words) {
    for (int round = 0; round < 4; ++round) {
      const size_t size = 64 + rng() % 700;
      std::vector<uint8_t> buf(size + word.size());
      for (auto& b : buf) b = static_cast<uint8_t>(alphabet[rng() % alphabet.size()]);
      const size_t to = size;  // places up to `to`, the word may end at buf's last byte
      // The word at every alignment modulo 64 near the start, at the last place and
      // one before it, in a spelling of mixed case.
      std::vector<size_t> puts;
      for (size_t k = 0; k < 64 && k + word.size() <= buf.size(); k += 1 + round) puts.push_back(k);
      puts.push_back(to - 1);
      puts.push_back(to - 2);
      for (size_t at : puts) {
        const std::string spelled = AnyCase(word, rng);
        for (size_t k = 0; k < word.size() && at + k < buf.size(); ++k)
          buf[at + k] = static_cast<uint8_t>(spelled[k]);
      }
      for (size_t from : {size_t{0}, size_t{1}, size_t{33}}) {
        const auto expect = ModelPlaces(buf, from, to, word);
        for (ScanLoop loop : loops) {
          SCOPED_TRACE(::testing::Message()
                       << "word length " << word.size() << ", loop " << Name(loop) << ", round "
                       << round << ", from " << from);
          const WordScanner s(word, loop);
          EXPECT_EQ(s.loop(), loop);
          for (size_t room : {size_t{1}, size_t{3}, size_t{64}})
            EXPECT_EQ(Found(s, buf, from, to, room), expect) << "room " << room;
          std::vector<uint32_t> scanned;
          s.Scan(buf.data(), from, to, [&](size_t i) {
            scanned.push_back(static_cast<uint32_t>(i));
            return true;
          });
          EXPECT_EQ(scanned, expect);
        }
      }
    }
  }
}

TEST(WordScannerTest, ScanStopsWhenToldTo) {
  std::string text(300, '.');
  for (size_t at : {5, 70, 140, 290}) text.replace(at, 3, "cat");
  const std::vector<uint8_t> buf(text.begin(), text.end());
  for (ScanLoop loop : Loops()) {
    SCOPED_TRACE(Name(loop));
    const WordScanner s("CAT", loop);
    std::vector<size_t> seen;
    EXPECT_FALSE(s.Scan(buf.data(), 0, buf.size() - 2, [&](size_t i) {
      seen.push_back(i);
      return seen.size() < 2;
    }));
    EXPECT_EQ(seen, (std::vector<size_t>{5, 70}));
  }
}

TEST(WordScannerTest, ForcingALoopTakesOnlyOneTheMachineHas) {
  for (ScanLoop loop : Loops()) {
    ForceScanLoop(loop);
    EXPECT_EQ(DefaultScanLoop(), loop);
  }
  ForceScanLoop(std::nullopt);
  EXPECT_EQ(DefaultScanLoop(), Loops().back());  // the widest
  if (!ScanLoopAvailable(ScanLoop::kAvx2)) {
    ForceScanLoop(ScanLoop::kAvx2);
    EXPECT_NE(DefaultScanLoop(), ScanLoop::kAvx2);
    EXPECT_NE(WordScanner("A", ScanLoop::kAvx2).loop(), ScanLoop::kAvx2);
    ForceScanLoop(std::nullopt);
  }
}

}  // namespace
}  // namespace qv
