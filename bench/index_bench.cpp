// Index engine benchmark: Index_On against SQLite's CREATE INDEX and against extracting
// the keys plus std::sort, random FINDs against SQLite indexed lookups, and appending
// with five open indexes against appending without, and building and appending with a
// key that repeats (a few values for many records) against a unique key on the same
// table. Prints figures and ratios.
// Usage: index_bench [repeating] [records...]   (default 100000 1000000)
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "index/index_build.h"
#include "index/index_init.h"
#include "index/index_sets.h"
#include "index/key_lookup.h"
#include "index/key_sort.h"
#include "index/node_cache.h"
#include "platform/exit.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/index_hooks.h"
#include "table/navigation.h"
#include "table/table_init.h"
#include "table/work_areas.h"

namespace {

constexpr int kKeyLength = 36;

using qv::bench::SecondsSince;

std::string RandomKey(std::mt19937_64& rng) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
  std::string k(kKeyLength, ' ');
  for (char& c : k) c = kChars[rng() % 37];
  return k;
}

// A table K C(36) with the given keys, written in one piece.
void WriteTable(const std::string& path, const std::vector<std::string>& keys) {
  std::string b =
      qv::bench::TableHeader({{"K", 'C', kKeyLength}}, static_cast<uint32_t>(keys.size()));
  b.reserve(b.size() + keys.size() * 37 + 1);
  for (const auto& k : keys) b += " " + k;
  b.push_back(0x1A);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

std::string FieldKey() {
  qv::WorkArea* a = qv::CurrentArea();
  std::string v = qv::SlotText(a->buffer + qv::NativeOffset(a->table, 1), kKeyLength);
  v.resize(kKeyLength, ' ');
  return v;
}

void Check(const char* what) {
  if (qv::ErrorCode() != 0) {
    std::fprintf(stderr, "%s failed: %d %s\n", what, qv::ErrorCode(), qv::ErrorText().c_str());
    std::exit(1);
  }
}

sqlite3* SqliteWithKeys(const std::string& path, const std::vector<std::string>& keys) {
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE t(k TEXT, r INTEGER); BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &ins, nullptr);
  for (size_t i = 0; i < keys.size(); ++i) {
    sqlite3_bind_text(ins, 1, keys[i].data(), kKeyLength, SQLITE_STATIC);
    sqlite3_bind_int(ins, 2, static_cast<int>(i + 1));
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  return db;
}

// Reopens the controlling index with the given cache limits (0, 0: the engine's).
void ReopenWithCache(const std::string& name, int entries, int depth) {
  qv::idx::SetNodeCacheLimits(entries, depth);
  qv::Set_Index_To(FieldKey, name, 1);
  Check("Set_Index_To");
}

void Build(size_t n, std::mt19937_64& rng, const std::string& dir) {
  std::vector<std::string> keys(n);
  for (auto& k : keys) k = RandomKey(rng);
  const std::string table = dir + "/B" + std::to_string(n) + ".DBF";
  WriteTable(table, keys);
  qv::USE(table);
  Check("USE");

  auto t0 = std::chrono::steady_clock::now();
  qv::Index_On(FieldKey, dir + "/B" + std::to_string(n));
  Check("Index_On");
  const double index_on = SecondsSince(t0);

  // The same index built again over its old file, and REINDEX of it while open: both
  // write a work file and put it in the index's place.
  t0 = std::chrono::steady_clock::now();
  qv::Index_On(FieldKey, dir + "/B" + std::to_string(n));
  Check("Index_On over the old file");
  const double rebuild = SecondsSince(t0);
  qv::Set_Index_To(FieldKey, dir + "/B" + std::to_string(n), 1);
  Check("Set_Index_To");
  t0 = std::chrono::steady_clock::now();
  qv::REINDEX();
  Check("REINDEX");
  const double reindex = SecondsSince(t0);
  qv::Set_Index_To(FieldKey, "", 1);

  // The same build with a key maker that says the field it reads (only that field is
  // converted), and with the sort paged through its work file in 576 KB, as it is for
  // tables whose entries exceed kSortMemoryLimit.
  t0 = std::chrono::steady_clock::now();
  qv::Index_On(qv::FieldsKeyMaker(FieldKey, {1}), dir + "/S" + std::to_string(n));
  Check("Index_On, field said");
  const double said = SecondsSince(t0);
  std::remove((dir + "/S" + std::to_string(n) + ".IND").c_str());
  qv::idx::SetSortMemoryCap(qv::idx::kSortMemoryCap);
  t0 = std::chrono::steady_clock::now();
  qv::Index_On(FieldKey, dir + "/U" + std::to_string(n));
  Check("Index_On paged");
  const double paged = SecondsSince(t0);
  qv::idx::SetSortMemoryCap(0);
  std::remove((dir + "/U" + std::to_string(n) + ".IND").c_str());

  t0 = std::chrono::steady_clock::now();
  std::vector<std::pair<std::string, int32_t>> extracted;
  extracted.reserve(n);
  for (int32_t r = 1; r <= static_cast<int32_t>(n); ++r) {
    qv::GoRecord(r);
    extracted.emplace_back(FieldKey(), r);
  }
  std::sort(extracted.begin(), extracted.end());
  const double extract_sort = SecondsSince(t0);

  // The floor: the keys taken straight from the file's bytes, then std::sort.
  t0 = std::chrono::steady_clock::now();
  std::vector<std::pair<std::string, int32_t>> direct;
  {
    direct.reserve(n);
    FILE* in = std::fopen(table.c_str(), "rb");
    std::vector<char> bytes(65 + n * 37);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    std::fclose(in);
    for (size_t r = 0; r < n && 65 + (r + 1) * 37 <= got; ++r)
      direct.emplace_back(std::string(bytes.data() + 65 + r * 37 + 1, kKeyLength),
                          static_cast<int32_t>(r + 1));
    std::sort(direct.begin(), direct.end());
  }
  const double direct_sort = SecondsSince(t0);

  sqlite3* db = SqliteWithKeys(dir + "/b.sqlite", keys);
  t0 = std::chrono::steady_clock::now();
  sqlite3_exec(db, "CREATE INDEX ik ON t(k);", nullptr, nullptr, nullptr);
  const double sqlite_index = SecondsSince(t0);

  std::printf("Index_On %zu records, 36-byte key (sort in one block up to %llu bytes)\n", n,
              static_cast<unsigned long long>(qv::idx::kSortMemoryLimit));
  std::printf("  Index_On                 %8.3f s\n", index_on);
  std::printf("  Index_On over old file   %8.3f s\n", rebuild);
  std::printf("  REINDEX (index open)     %8.3f s\n", reindex);
  std::printf("  Index_On, field said     %8.3f s   (only the key's field converted)\n", said);
  std::printf(
      "  Index_On, sort paged     %8.3f s   (576 KB and the work file; for comparison only)\n",
      paged);
  std::printf("  SQLite CREATE INDEX      %8.3f s   Index_On / SQLite     = %.2f (aim < 1)\n",
              sqlite_index, index_on / sqlite_index);
  std::printf("  keys (GoRecord) + sort   %8.3f s   Index_On / keys+sort  = %.2f (aim <= 3)\n",
              extract_sort, index_on / extract_sort);
  std::printf("  keys (file bytes) + sort %8.3f s   Index_On / bytes+sort = %.2f\n", direct_sort,
              index_on / direct_sort);

  if (n >= 1000000) {
    // 10,000 random FINDs of existing keys on the controlling index.
    qv::Set_Index_To(FieldKey, dir + "/B" + std::to_string(n), 1);
    Check("Set_Index_To");
    std::vector<std::string> probes(10000);
    for (auto& p : probes) p = keys[rng() % n];
    t0 = std::chrono::steady_clock::now();
    int found = 0;
    for (const auto& p : probes) {
      qv::FIND(p);
      found += qv::Found();
    }
    const double finds = SecondsSince(t0);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT r FROM t WHERE k = ?", -1, &q, nullptr);
    t0 = std::chrono::steady_clock::now();
    int hits = 0;
    for (const auto& p : probes) {
      sqlite3_bind_text(q, 1, p.data(), kKeyLength, SQLITE_STATIC);
      if (sqlite3_step(q) == SQLITE_ROW) hits += sqlite3_column_int(q, 0) > 0;
      sqlite3_reset(q);
    }
    const double lookups = SecondsSince(t0);
    sqlite3_finalize(q);
    // The same FINDs with a cache sixteen times the engine's (top 12 levels), to show
    // what the reads below the cached levels cost; the engine keeps kCacheEntries.
    ReopenWithCache(dir + "/B" + std::to_string(n), 4096, 12);
    t0 = std::chrono::steady_clock::now();
    for (const auto& p : probes) qv::FIND(p);
    const double big_cache = SecondsSince(t0);
    ReopenWithCache(dir + "/B" + std::to_string(n), 0, 0);
    std::printf("10,000 random FINDs on %zu records (found %d, SQLite rows %d)\n", n, found, hits);
    std::printf("  FIND                     %8.3f s\n", finds);
    std::printf("  SQLite indexed SELECT    %8.3f s   FIND / SQLite         = %.2f (aim < 1)\n",
                lookups, finds / lookups);
    std::printf("  FIND, 4096-node cache    %8.3f s   (for comparison only)\n", big_cache);
  }
  sqlite3_close(db);
  qv::USE("");
  std::remove((dir + "/b.sqlite").c_str());
}

double AppendRun(const std::string& table, int indexes, std::mt19937_64& rng,
                 const std::string& dir) {
  qv::USE(table);
  Check("USE");
  static const qv::KeyMaker makers[5] = {FieldKey, FieldKey, FieldKey,
                                         [] { return FieldKey().substr(0, 10); },
                                         [] { return FieldKey().substr(16); }};
  static const char* const options[5] = {"A1", "A2 DESCENDING", "A3 SOUNDEX", "A4", "A5"};
  for (int i = 0; i < indexes; ++i) {
    qv::Index_On(makers[i], dir + "/" + options[i]);
    qv::Set_Index_To(makers[i], dir + "/" + options[i], static_cast<uint8_t>(i + 1));
    Check("open");
  }
  qv::WorkArea* a = qv::CurrentArea();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 10000; ++i) {
    qv::SetSlotText(a->buffer + qv::NativeOffset(a->table, 1), kKeyLength, RandomKey(rng));
    a->buffer[0] = 0;
    qv::Append();
  }
  Check("Append");
  const double s = SecondsSince(t0);
  qv::USE("");
  return s;
}

void Appends(std::mt19937_64& rng, const std::string& dir) {
  std::vector<std::string> keys(100000);
  for (auto& k : keys) k = RandomKey(rng);
  WriteTable(dir + "/P0.DBF", keys);
  WriteTable(dir + "/P5.DBF", keys);
  WriteTable(dir + "/P6.DBF", keys);
  const double plain = AppendRun(dir + "/P0.DBF", 0, rng, dir);
  const double five = AppendRun(dir + "/P5.DBF", 5, rng, dir);
  qv::idx::SetNodeCacheLimits(4096, 12);
  const double five_big = AppendRun(dir + "/P6.DBF", 5, rng, dir);
  qv::idx::SetNodeCacheLimits(0, 0);
  std::printf("Appending 10,000 records to 100,000\n");
  std::printf("  without indexes          %8.3f s\n", plain);
  std::printf("  with five open indexes   %8.3f s   ratio                 = %.2f\n", five,
              five / plain);
  std::printf(
      "  five, 4096-node caches   %8.3f s   ratio                 = %.2f (for comparison "
      "only)\n",
      five_big, five_big / plain);
}

// A key of 36 characters from a 16-character value repeated for many records (field
// characters 1-16 of the record): a code, a vendor, a date.
std::string RepeatingKey() {
  return FieldKey().substr(0, 16) + std::string(kKeyLength - 16, ' ');
}

// Index_On and 10,000 Appends with one open index on a table of n records whose first
// 16 characters take `values` values, once with the whole field (unique) as the key and
// once with the repeating part; then GO to random records (twice 2,000: the first include
// the walks that find records the index has not met yet) and GO with a Replace that moves
// the record to another key.
void Repeating(size_t n, int values, std::mt19937_64& rng, const std::string& dir) {
  std::vector<std::string> codes(values);
  for (auto& c : codes) c = RandomKey(rng).substr(0, 16);
  std::vector<std::string> keys(n);
  for (auto& k : keys) k = codes[rng() % values] + RandomKey(rng).substr(16);
  const std::string table = dir + "/R" + std::to_string(n) + ".DBF";
  struct Figures {
    double build = 0, append = 0, go_first = 0, go_next = 0, go_replace = 0;
  };
  constexpr int kGos = 2000, kReplaces = 500;
  auto run = [&](const qv::KeyMaker& maker, const std::string& name, Figures& t) {
    WriteTable(table, keys);
    qv::USE(table);
    Check("USE");
    auto t0 = std::chrono::steady_clock::now();
    qv::Index_On(maker, dir + "/" + name);
    Check("Index_On");
    t.build = SecondsSince(t0);
    qv::Set_Index_To(maker, dir + "/" + name, 1);
    Check("Set_Index_To");
    qv::WorkArea* a = qv::CurrentArea();
    std::mt19937_64 same(7);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10000; ++i) {
      qv::SetSlotText(a->buffer + qv::NativeOffset(a->table, 1), kKeyLength,
                      codes[same() % values] + RandomKey(same).substr(16));
      a->buffer[0] = 0;
      qv::Append();
    }
    Check("Append");
    t.append = SecondsSince(t0);
    const int32_t count = qv::RecCount();
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kGos; ++i) qv::GO(1 + static_cast<int32_t>(same() % count));
    Check("GO");
    t.go_first = SecondsSince(t0) / kGos;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kGos; ++i) qv::GO(1 + static_cast<int32_t>(same() % count));
    Check("GO");
    t.go_next = SecondsSince(t0) / kGos;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kReplaces; ++i) {
      qv::GO(1 + static_cast<int32_t>(same() % count));
      qv::SetSlotText(a->buffer + qv::NativeOffset(a->table, 1), kKeyLength,
                      codes[same() % values] + RandomKey(same).substr(16));
      qv::Replace();
    }
    Check("Replace");
    t.go_replace = SecondsSince(t0) / kReplaces;
    qv::USE("");
  };
  Figures unique, repeat;
  run(FieldKey, "RU", unique);
  run(RepeatingKey, "RR", repeat);
  std::printf("A key with %d values on %zu records against a unique key\n", values, n);
  std::printf("  Index_On, unique key     %8.3f s\n", unique.build);
  std::printf("  Index_On, repeating key  %8.3f s   ratio                 = %.2f (aim <= 2)\n",
              repeat.build, repeat.build / unique.build);
  std::printf("  10,000 Appends, unique   %8.3f s\n", unique.append);
  std::printf("  10,000 Appends, repeating %7.3f s   ratio                 = %.2f (aim <= 2)\n",
              repeat.append, repeat.append / unique.append);
  auto per = [](const char* what, double r, double u) {
    std::printf("  %-24s %8.1f us  unique %8.1f us   ratio = %.2f (aim <= 2)\n", what, r * 1e6,
                u * 1e6, r / u);
  };
  per("GO, first 2,000", repeat.go_first, unique.go_first);
  per("GO, next 2,000", repeat.go_next, unique.go_next);
  per("GO + Replace to a key", repeat.go_replace, unique.go_replace);
}

// 2,000 Appends whose key sorts just above a long run of equal (blank) keys, against
// 2,000 with other keys, on a table of n records a fifth of whose keys are blank.
void AboveRun(size_t n, std::mt19937_64& rng, const std::string& dir) {
  std::vector<std::string> keys(n);
  for (size_t i = 0; i < n; ++i)
    keys[i] = rng() % 5 == 0 ? std::string(kKeyLength, ' ') : RandomKey(rng);
  const std::string table = dir + "/A" + std::to_string(n) + ".DBF";
  auto run = [&](bool above) {
    WriteTable(table, keys);
    qv::USE(table);
    Check("USE");
    qv::Index_On(FieldKey, dir + "/AR");
    qv::Set_Index_To(FieldKey, dir + "/AR", 1);
    Check("Set_Index_To");
    qv::WorkArea* a = qv::CurrentArea();
    std::mt19937_64 same(9);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i) {
      std::string k = RandomKey(same);
      // Other keys begin with a letter: one beginning with blanks sorts above the run too.
      k[0] = static_cast<char>('A' + same() % 26);
      if (above) k = std::string(kKeyLength - 4, ' ') + "0" + k.substr(0, 3);
      qv::SetSlotText(a->buffer + qv::NativeOffset(a->table, 1), kKeyLength, k);
      a->buffer[0] = 0;
      qv::Append();
    }
    Check("Append");
    const double s = SecondsSince(t0) / 2000;
    qv::USE("");
    return s;
  };
  const double other = run(false), above = run(true);
  std::printf("2,000 Appends on %zu records, a fifth of them blank\n", n);
  std::printf("  key just above the blanks %7.1f us  other keys %7.1f us   ratio = %.2f\n",
              above * 1e6, other * 1e6, above / other);
}

}  // namespace

int main(int argc, char** argv) {
  // "repeating" first runs only the parts with keys that repeat.
  const bool only_repeating = argc > 1 && std::strcmp(argv[1], "repeating") == 0;
  std::vector<size_t> sizes = {100000, 1000000};
  if (argc > 1 + only_repeating) {
    sizes.clear();
    for (int i = 1 + only_repeating; i < argc; ++i)
      sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  }
  char tmpl[] = "/tmp/qv-index-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  if (chdir(dir.c_str()) != 0) return 1;
  qv::InitTableKit();
  qv::InitIndex();
  std::mt19937_64 rng(42);
  if (!only_repeating) {
    for (size_t n : sizes) Build(n, rng, dir);
    Appends(rng, dir);
  }
  for (size_t n : sizes) Repeating(n, n >= 1000000 ? 40 : 20, rng, dir);
  for (size_t n : sizes) AboveRun(n, rng, dir);
  qv::ShutdownIndex();
  std::string cleanup = "rm -rf " + dir;
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
