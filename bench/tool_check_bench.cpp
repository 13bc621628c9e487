// quilvara-tool check over 1,000,000 records: the table checker (every value of every
// record), the memo checker (a link every tenth record) and the index checker (a balanced tree of
// 1,000,000 keys), against one pass summing the same bytes as the floor of any
// checker that reads them all. Prints seconds, nanoseconds a record and the ratio to the
// floor.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/index_maker.h"
#include "tools/tool/index_check.h"
#include "tools/tool/memo_check.h"
#include "tools/tool/table_check.h"

int main() {
  using qv::bench::Seconds;
  constexpr uint32_t kRecords = 1000000;
  // TITLE C 30, QTY N 5, COST N 12 3, BOUGHT D 8, OK L 1, NOTES M 10: 67-byte records.
  std::string table = qv::bench::TableHeader({{"TITLE", 'C', 30},
                                              {"QTY", 'N', 5},
                                              {"COST", 'N', 12, 3},
                                              {"BOUGHT", 'D', 8},
                                              {"OK", 'L', 1},
                                              {"NOTES", 'M', 10}},
                                             kRecords, 0x01);
  table[0] = static_cast<char>(0x83);
  std::string memo(512, '\0');
  std::vector<std::string> keys;
  keys.reserve(kRecords);
  char rec[80];
  for (uint32_t r = 1; r <= kRecords; ++r) {
    // Every tenth record has a memo.
    const uint32_t block = r % 10 ? 0 : static_cast<uint32_t>(memo.size() / 512);
    std::snprintf(rec, sizeof rec, " %-30.30s%5u%12.3f%04u%02u%02u%c%10u", "Title of a program",
                  r % 1000, r / 7.0, 1980 + r % 40, 1 + r % 12, 1 + r % 28, r % 2 ? 'T' : 'F',
                  block);
    table.append(rec, 67);
    if (block) {
      memo += "a memo line\r\n\x1A";
      memo.resize(memo.size() + 512 - memo.size() % 512, '\0');
    }
    char key[9];
    std::snprintf(key, sizeof key, "%08u", (r * 7919u) % kRecords);
    keys.emplace_back(key, 8);
  }
  table += '\x1A';
  const uint32_t blocks = static_cast<uint32_t>(memo.size() / 512);
  std::memcpy(&memo[0], &blocks, 4);
  const std::string index = qv::test::SoundIndexBytes(keys, 8);

  auto floor = [](const std::string& b) {
    return Seconds([&] {
      uint64_t sum = 0;
      for (unsigned char c : b) sum += c;
      volatile uint64_t keep = sum;
      (void)keep;
    });
  };
  qv::tool::Findings found;
  qv::tool::TableFacts facts;
  qv::tool::StringBytes table_bytes(table), memo_bytes(memo), index_bytes(index);
  const double t = Seconds([&] { qv::tool::CheckTable("T.DBF", table_bytes, found, facts); });
  const double m =
      Seconds([&] { qv::tool::CheckMemo("T.DBT", memo_bytes, facts, table_bytes, found); });
  const double i = Seconds([&] {
    qv::tool::CheckIndex("T.IND", index_bytes, kRecords, "T.DBF", qv::tool::KeyCheck{}, found);
  });
  const double tf = floor(table), mf = floor(memo), xf = floor(index);
  std::printf("check of %u records (findings: %zu, links: %zu)\n", kRecords, found.size(),
              facts.links.size());
  std::printf("  table %5.1f MB  %7.3f s  %6.1f ns/record  byte-sum floor %.3f s  ratio %.1f\n",
              table.size() / 1e6, t, t / kRecords * 1e9, tf, t / tf);
  std::printf("  memo  %5.1f MB  %7.3f s  %6.1f ns/link    byte-sum floor %.3f s  ratio %.1f\n",
              memo.size() / 1e6, m, m / facts.links.size() * 1e9, mf, m / mf);
  std::printf("  index %5.1f MB  %7.3f s  %6.1f ns/record  byte-sum floor %.3f s  ratio %.1f\n",
              index.size() / 1e6, i, i / kRecords * 1e9, xf, i / xf);
  return found.size() == 0 ? 0 : 1;
}
