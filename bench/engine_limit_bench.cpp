// The engine at its size, each workload against its plain limit and SQLite, in one run:
//   1. GO to a random record with a controlling index whose key repeats (4 values, 40
//      from 1,000,000 records) against GO with a unique key on the same table;
//   2. 10,000 appends with five indexes open against SQLite with the same five indexes;
//   3. bulk append (AutoFlush off) against a plain table writer (its own digit loops, and
//      snprintf);
//   4. 10,000 random FINDs against an in-memory search tree (std::map) and SQLite;
//   5. Index_On with a 36-byte key against read + extract + sort + write, and SQLite's
//      CREATE INDEX;
//   6. Search, case-blind, every match visited, against a plain 32-wide scan of 1 MiB
//      reads and the same scan of a mapping.
// Each workload runs interleaved (ours, the limit, SQLite) for a few rounds; a line gives
// the medians and the ratios last. Records are 197 bytes, like a catalogue's titles.
//
// Usage: engine_limit_bench [--quick] [--rounds N] [--row K]... [records...]
//   default sizes 10000 100000 1000000; --quick is 100000 alone with 3 rounds; --row
//   picks the workloads (1-6, repeatable; all by default). Work files go to a temporary
//   directory that is removed at the end. SQLite columns print "-" when the program was
//   built without libsqlite3.
#include <fcntl.h>
#include <immintrin.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef QV_HAVE_SQLITE
#include <sqlite3.h>
#endif

#include "bench/bench_support.h"
#include "index/index_build.h"
#include "index/index_init.h"
#include "index/index_sets.h"
#include "index/key_lookup.h"
#include "table/dates.h"
#include "table/errors.h"
#include "table/escape.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/search.h"
#include "table/table_init.h"
#include "table/work_areas.h"

namespace fs = std::filesystem;

namespace {

using qv::bench::Seconds;

// ---- the records ----

// The fields of a title record; the lengths add up to 196, with the flag 197 bytes.
const std::vector<qv::bench::TableField> kFields = {
    {"TITLE", 'C', 36},      // unique: the key of FIND, Index_On and the unique GO
    {"GRP", 'C', 10},        // two values hold 14% of the records each, the rest spread
    {"VENDOR", 'C', 30},     // 20% blank, the rest unique
    {"DISK_ID", 'C', 8},     // unique
    {"DATE_PURCH", 'D', 8},  //
    {"COST", 'N', 9, 2},     //
    {"QTY", 'N', 3},         //
    {"SERIAL_NO", 'C', 32},  // unique
    {"NOTES", 'C', 52},      // every 1000th holds "Quokka"
    {"CLASS", 'C', 8},       // 4 values (40 from 1,000,000 records): the repeating key
};
constexpr int kRecordLength = 197;
constexpr int kTitle = 1, kGrp = 2, kVendor = 3, kDiskId = 4, kDate = 5, kCost = 6, kQty = 7,
              kSerial = 8, kNotes = 9, kClass = 10;
constexpr int kAppends = 10000;
constexpr int kFinds = 10000;
constexpr int kGos = 2000;
const char* const kWord = "quokka";

int Offset(int field) {  // of the field in the raw record
  int off = 1;
  for (int i = 1; i < field; ++i) off += kFields[i - 1].length;
  return off;
}
int Length(int field) {
  return kFields[field - 1].length;
}

int HeaderLength() {
  return 32 + 32 * static_cast<int>(kFields.size()) + 1;
}

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

void Digits(char* p, int width, uint64_t v) {
  for (int i = width - 1; i >= 0; --i, v /= 10) p[i] = static_cast<char>('0' + v % 10);
}
void Hex(char* p, int width, uint64_t v) {
  for (int i = width - 1; i >= 0; --i, v >>= 4) p[i] = "0123456789ABCDEF"[v & 15];
}
// A number right-justified in its field with `decimals` places (v in units of the last).
void PutNumber(char* p, int width, int decimals, int64_t v) {
  std::memset(p, ' ', static_cast<size_t>(width));
  int i = width - 1;
  for (int d = 0; d < decimals; ++d, v /= 10) p[i--] = static_cast<char>('0' + v % 10);
  if (decimals > 0) p[i--] = '.';
  do {
    p[i--] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && i >= 0);
}
void PutText(char* p, int width, const char* s) {
  const size_t n = std::min(std::strlen(s), static_cast<size_t>(width));
  std::memcpy(p, s, n);
  std::memset(p + n, ' ', static_cast<size_t>(width) - n);
}

// Record i (1-based) of a table whose CLASS takes `classes` values: the raw bytes (the
// numbers and the date written in) and the values of the numbers and the date.
struct Record {
  char raw[kRecordLength];
  int32_t qty;
  int32_t cents;
  int32_t date;  // 2000-01-01 .. 2039-12-28: 40 years of 12 months of 28 days
};
constexpr int kDates = 40 * 12 * 28;

void MakeRecord(uint64_t i, int classes, Record& r) {
  static const char* const kWords[16] = {"Ledger", "Writer", "Calc",  "Draw",  "Term", "Base",
                                         "Quiz",   "Disk",   "Paint", "Chart", "Mail", "Spell",
                                         "Plan",   "Forms",  "Music", "Tutor"};
  const uint64_t h = Mix(i);
  char* raw = r.raw;
  std::memset(raw, ' ', kRecordLength);
  char* t = raw + Offset(kTitle);
  const char* w = kWords[h % 16];
  const size_t wl = std::strlen(w);
  std::memcpy(t, w, wl);
  Digits(t + wl + 1, 10, static_cast<uint32_t>(i * 2654435761u + 12345u));
  char* g = raw + Offset(kGrp);
  const int pct = static_cast<int>((h >> 8) % 100);
  if (pct < 14)
    PutText(g, 10, "ACCOUNTING");
  else if (pct < 28)
    PutText(g, 10, "WORDPROC");
  else {
    std::memcpy(g, "CAT", 3);
    Digits(g + 3, 5, (h >> 16) % 20000);
  }
  if ((h >> 24) % 5 != 0) {
    char* v = raw + Offset(kVendor);
    std::memcpy(v, "Vendor ", 7);
    Digits(v + 7, 10, static_cast<uint32_t>(i * 2246822519u + 777u));
  }
  Hex(raw + Offset(kDiskId), 8, static_cast<uint32_t>(i * 3266489917u ^ 0x5bd1e995u));
  char* s = raw + Offset(kSerial);
  std::memcpy(s, "SN-", 3);
  Hex(s + 3, 16, Mix(i ^ 0xABCDEF));
  PutText(raw + Offset(kNotes), 52,
          i % 1000 == 500 ? "a note about the Quokka here" : "an ordinary note, nothing more");
  char* c = raw + Offset(kClass);
  std::memcpy(c, "CL", 2);
  Digits(c + 2, 2, (h >> 32) % static_cast<uint64_t>(classes));
  r.qty = static_cast<int32_t>((h >> 40) % 1000);
  r.cents = static_cast<int32_t>((h >> 44) % 5000000);
  r.date = static_cast<int32_t>((h >> 20) % kDates);
}

void DateDigits(int date, char* p) {  // YYYYMMDD
  Digits(p, 4, 2000 + date / (12 * 28));
  Digits(p + 4, 2, 1 + date / 28 % 12);
  Digits(p + 6, 2, 1 + date % 28);
}

// The numbers and the date of r written into raw bytes.
void PutValues(const Record& r, char* raw) {
  PutNumber(raw + Offset(kQty), 3, 0, r.qty);
  PutNumber(raw + Offset(kCost), 9, 2, r.cents);
  DateDigits(r.date, raw + Offset(kDate));
}

// The same with snprintf, as a writer without a formatter of its own writes them.
void PrintValues(const Record& r, char* raw) {
  char t[32];
  std::snprintf(t, sizeof t, "%3d", static_cast<int>(r.qty));
  std::memcpy(raw + Offset(kQty), t, 3);
  std::snprintf(t, sizeof t, "%9.2f", r.cents / 100.0);
  std::memcpy(raw + Offset(kCost), t, 9);
  std::snprintf(t, sizeof t, "%04d%02d%02d", 2000 + r.date / (12 * 28), 1 + r.date / 28 % 12,
                1 + r.date % 28);
  std::memcpy(raw + Offset(kDate), t, 8);
}

Record Generate(uint64_t i, int classes) {
  Record r;
  MakeRecord(i, classes, r);
  PutValues(r, r.raw);
  return r;
}

int Classes(size_t n) {
  return n >= 1000000 ? 40 : 4;
}

// A table of records 1..n written in 1 MiB pieces; the plain writer of workload 3 too.
// The records' numbers and date are written with `put`.
void WriteTable(const std::string& path, const Record* records, size_t n, int classes,
                void (*put)(const Record&, char*) = PutValues) {
  const std::string h = qv::bench::TableHeader(kFields, static_cast<uint32_t>(n));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::exit(1);
  std::fwrite(h.data(), 1, h.size(), f);
  std::vector<char> buf;
  buf.reserve((1u << 20) + kRecordLength);
  Record r;
  for (size_t i = 1; i <= n; ++i) {
    if (records) {
      const Record& v = records[i - 1];
      buf.insert(buf.end(), v.raw, v.raw + kRecordLength);
      put(v, buf.data() + buf.size() - kRecordLength);
    } else {
      r = Generate(i, classes);
      buf.insert(buf.end(), r.raw, r.raw + kRecordLength);
    }
    if (buf.size() >= (1u << 20)) {
      std::fwrite(buf.data(), 1, buf.size(), f);
      buf.clear();
    }
  }
  buf.push_back(0x1A);
  std::fwrite(buf.data(), 1, buf.size(), f);
  std::fclose(f);
}

// ---- the engine's side ----

void Check(const char* what) {
  if (qv::ErrorCode() != 0) {
    std::fprintf(stderr, "engine_limit_bench: %s failed: %d %s\n", what, qv::ErrorCode(),
                 qv::ErrorText().c_str());
    std::exit(1);
  }
}

// The native offsets of the open table's fields, taken once after USE.
std::vector<int> native_offset(kFields.size() + 1);
std::vector<std::string> date_texts;  // the native date text of every date value

void TakeOffsets() {
  const qv::WorkArea* a = qv::CurrentArea();
  for (size_t f = 1; f <= kFields.size(); ++f)
    native_offset[f] = qv::NativeOffset(a->table, static_cast<int>(f));
}

qv::KeyMaker FieldKey(int field) {
  return [field] {
    const uint8_t* slot = qv::CurrentArea()->buffer + native_offset[field];
    return std::string(reinterpret_cast<const char*>(slot) + 1, static_cast<size_t>(Length(field)));
  };
}

// The record buffer filled from r as a caller fills it: the texts, the numbers, the date.
void FillBuffer(const Record& r) {
  uint8_t* b = qv::CurrentArea()->buffer;
  b[0] = 0;
  for (int f : {kTitle, kGrp, kVendor, kDiskId, kSerial, kNotes, kClass}) {
    uint8_t* slot = b + native_offset[f];
    slot[0] = static_cast<uint8_t>(Length(f));
    std::memcpy(slot + 1, r.raw + Offset(f), static_cast<size_t>(Length(f)));
  }
  const std::string& d = date_texts[static_cast<size_t>(r.date)];
  b[native_offset[kDate]] = static_cast<uint8_t>(d.size());
  std::memcpy(b + native_offset[kDate] + 1, d.data(), d.size());
  const double cost = r.cents / 100.0;
  std::memcpy(b + native_offset[kCost], &cost, sizeof cost);
  std::memcpy(b + native_offset[kQty], &r.qty, sizeof r.qty);
}

// The seconds the open table takes to append the records and close.
double AppendAll(const std::vector<Record>& recs) {
  return Seconds([&] {
    for (const Record& a : recs) {
      FillBuffer(a);
      qv::Append();
    }
    qv::CloseDatabases();
  });
}

void Open(const std::string& path) {
  qv::CloseDatabases();
  qv::USE(path);
  Check("USE");
  TakeOffsets();
}

// ---- SQLite ----
#ifdef QV_HAVE_SQLITE
void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "engine_limit_bench: sqlite: %s: %s\n", sql, err ? err : "");
    std::exit(1);
  }
}
sqlite3* OpenDb(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  Exec(db, "PRAGMA synchronous=OFF;");
  return db;
}
const char* const kCreate =
    "CREATE TABLE t(title TEXT, grp TEXT, vendor TEXT, disk_id TEXT, date_purch TEXT, "
    "cost REAL, qty INTEGER, serial_no TEXT, notes TEXT, class TEXT);";
const char* const kInsert = "INSERT INTO t VALUES(?,?,?,?,?,?,?,?,?,?)";
void BindRecord(sqlite3_stmt* st, const Record& r) {
  int col = 1;
  for (int f = 1; f <= static_cast<int>(kFields.size()); ++f) {
    if (f == kCost)
      sqlite3_bind_double(st, col++, r.cents / 100.0);
    else if (f == kQty)
      sqlite3_bind_int(st, col++, r.qty);
    else
      sqlite3_bind_text(st, col++, r.raw + Offset(f), Length(f), SQLITE_TRANSIENT);
  }
}
// A database of records 1..n in table t (no index).
void MakeDb(const std::string& path, size_t n, int classes) {
  fs::remove(path);
  sqlite3* db = OpenDb(path);
  Exec(db, kCreate);
  Exec(db, "BEGIN;");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
  for (size_t i = 1; i <= n; ++i) {
    BindRecord(st, Generate(i, classes));
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Exec(db, "COMMIT;");
  sqlite3_close(db);
}
// The seconds SQLite takes to insert the records into the database's table t in one
// transaction (their numbers and date written out as for the table, the commit
// included).
double InsertAll(const std::string& path, const std::vector<Record>& recs) {
  sqlite3* db = OpenDb(path);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
  const double s = Seconds([&] {
    Exec(db, "BEGIN;");
    for (Record a : recs) {
      PutValues(a, a.raw);
      BindRecord(st, a);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    Exec(db, "COMMIT;");
  });
  sqlite3_finalize(st);
  sqlite3_close(db);
  return s;
}
#endif

// ---- rounds and lines ----

struct Timing {
  std::vector<double> ours, limit, sqlite;
};
double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One line: the workload, its size, the three medians in `unit` (seconds times scale),
// and the ratios last.
void Line(const std::string& what, size_t n, const Timing& t, double scale, const char* unit,
          const char* limit_name = "limit") {
  const double o = Median(t.ours), l = Median(t.limit), s = Median(t.sqlite);
  char lim[32] = "        -", sq[32] = "        -";
  if (l >= 0) std::snprintf(lim, sizeof lim, "%9.1f", l * scale);
  if (s >= 0) std::snprintf(sq, sizeof sq, "%9.1f", s * scale);
  std::printf("%-44s %8zu %9.1f %s %s %-3s ", what.c_str(), n, o * scale, lim, sq, unit);
  if (l >= 0) std::printf(" ours/%s %6.2f", limit_name, o / l);
  if (s >= 0) std::printf(" ours/sqlite %6.2f", o / s);
  std::printf("\n");
  std::fflush(stdout);
}

struct Context {
  std::string dir;
  int rounds = 3;
  size_t n = 0;
  std::string table;  // the size's table, records 1..n, no index
#ifdef QV_HAVE_SQLITE
  std::string db;  // the same records in SQLite, no index
#endif
};

// 1. GO to random records with the repeating CLASS key controlling, against the unique
// TITLE key.
void RowGo(const Context& c) {
  Open(c.table);
  const std::string ci = c.dir + "/GC", ti = c.dir + "/GT";
  qv::Index_On(FieldKey(kClass), ci);
  Check("Index_On CLASS");
  qv::Index_On(FieldKey(kTitle), ti);
  Check("Index_On TITLE");
  std::mt19937_64 rng(c.n);
  std::vector<int32_t> targets(kGos);
  for (auto& t : targets) t = static_cast<int32_t>(1 + rng() % c.n);
  auto run = [&](int field, const std::string& index) {
    Open(c.table);
    qv::Set_Index_To(FieldKey(field), index, 1);
    Check("Set_Index_To");
    for (int i = 0; i < 50; ++i) qv::GO(targets[static_cast<size_t>(kGos - 1 - i)]);
    const double s = Seconds([&] {
      for (int32_t r : targets) qv::GO(r);
    });
    Check("GO");
    return s / kGos;
  };
  Timing t;
  for (int r = 0; r < c.rounds; ++r) {
    t.ours.push_back(run(kClass, ci));
    t.limit.push_back(run(kTitle, ti));
  }
  qv::CloseDatabases();
  fs::remove(ci + ".IND");
  fs::remove(ti + ".IND");
  Line("1 GO, key of " + std::to_string(Classes(c.n)) + " values / unique key", c.n, t, 1e6, "us",
       "uniq");
}

// 2. 10,000 appends with five indexes open (TITLE, GRP, VENDOR, DISK_ID, SERIAL_NO),
// AutoFlush off, the close included; SQLite: the same five indexes, synchronous=OFF,
// the appends in one transaction, the commit included.
void RowAppends(const Context& c) {
  const int fields[5] = {kTitle, kGrp, kVendor, kDiskId, kSerial};
  const std::string master = c.dir + "/AM.DBF", work = c.dir + "/AW.DBF";
  fs::copy_file(c.table, master, fs::copy_options::overwrite_existing);
  Open(master);
  for (int k = 0; k < 5; ++k) {
    qv::Index_On(FieldKey(fields[k]), c.dir + "/AM" + std::to_string(k));
    Check("Index_On");
  }
  qv::CloseDatabases();
  std::vector<Record> adds(kAppends);
  for (int k = 0; k < kAppends; ++k) MakeRecord(c.n + 1 + k, Classes(c.n), adds[k]);
#ifdef QV_HAVE_SQLITE
  const std::string dbm = c.dir + "/am.sqlite", dbw = c.dir + "/aw.sqlite";
  fs::copy_file(c.db, dbm, fs::copy_options::overwrite_existing);
  {
    sqlite3* db = OpenDb(dbm);
    Exec(db,
         "CREATE INDEX i1 ON t(title); CREATE INDEX i2 ON t(grp); CREATE INDEX i3 ON t(vendor);"
         "CREATE INDEX i4 ON t(disk_id); CREATE INDEX i5 ON t(serial_no);");
    sqlite3_close(db);
  }
#endif
  Timing t;
  for (int r = 0; r < c.rounds; ++r) {
    fs::copy_file(master, work, fs::copy_options::overwrite_existing);
    for (int k = 0; k < 5; ++k)
      fs::copy_file(c.dir + "/AM" + std::to_string(k) + ".IND",
                    c.dir + "/AW" + std::to_string(k) + ".IND",
                    fs::copy_options::overwrite_existing);
    Open(work);
    for (int k = 0; k < 5; ++k) {
      qv::Set_Index_To(FieldKey(fields[k]), c.dir + "/AW" + std::to_string(k),
                       static_cast<uint8_t>(k + 1));
      Check("Set_Index_To");
    }
    t.ours.push_back(AppendAll(adds) / kAppends);
    Check("Append");
#ifdef QV_HAVE_SQLITE
    fs::copy_file(dbm, dbw, fs::copy_options::overwrite_existing);
    t.sqlite.push_back(InsertAll(dbw, adds) / kAppends);
#endif
  }
  for (const char* base : {"/AM", "/AW"})
    for (int k = 0; k < 5; ++k) fs::remove(c.dir + base + std::to_string(k) + ".IND");
  fs::remove(master);
  fs::remove(work);
#ifdef QV_HAVE_SQLITE
  fs::remove(dbm);
  fs::remove(dbw);
#endif
  Line("2 10,000 appends, five indexes (per append)", c.n, t, 1e6, "us");
}

// Whether two table files hold the same bytes from the end of the header on (the
// records and the end mark; the headers differ in their dates).
bool SameRecords(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  const std::string x((std::istreambuf_iterator<char>(fa)), std::istreambuf_iterator<char>());
  const std::string y((std::istreambuf_iterator<char>(fb)), std::istreambuf_iterator<char>());
  const size_t h = static_cast<size_t>(HeaderLength());
  return x.size() == y.size() && x.size() >= h && x.compare(h, std::string::npos, y, h) == 0;
}

// 3. n appends to an empty table, AutoFlush off, the close included; the limit writes the
// same records with their numbers and dates as a plain writer does (header, 1 MiB writes,
// end mark); SQLite inserts them in one transaction.
void RowBulk(const Context& c) {
  std::vector<Record> recs(c.n);
  for (size_t i = 0; i < c.n; ++i) MakeRecord(i + 1, Classes(c.n), recs[i]);
  const std::string ours = c.dir + "/BO.DBF", plain = c.dir + "/BP.DBF";
  const std::string printf_plain = c.dir + "/BQ.DBF";
  Timing t, printed;
  for (int r = 0; r < c.rounds; ++r) {
    WriteTable(ours, nullptr, 0, 1);
    Open(ours);
    t.ours.push_back(AppendAll(recs));
    Check("Append");
    fs::remove(plain);
    t.limit.push_back(Seconds([&] { WriteTable(plain, recs.data(), recs.size(), 1); }));
    fs::remove(printf_plain);
    printed.limit.push_back(
        Seconds([&] { WriteTable(printf_plain, recs.data(), recs.size(), 1, PrintValues); }));
    if (r == 0 && !(SameRecords(ours, plain) && SameRecords(ours, printf_plain)))
      std::printf("  (bulk append: the table's records and the plain writer's differ)\n");
#ifdef QV_HAVE_SQLITE
    const std::string dbw = c.dir + "/bulk.sqlite";
    fs::remove(dbw);
    {
      sqlite3* db = OpenDb(dbw);
      Exec(db, kCreate);
      sqlite3_close(db);
    }
    t.sqlite.push_back(InsertAll(dbw, recs));
    fs::remove(dbw);
#endif
  }
  fs::remove(ours);
  fs::remove(plain);
  fs::remove(printf_plain);
  Line("3 bulk append, AutoFlush off", c.n, t, 1e3, "ms");
  printed.ours = t.ours;
  Line("3 the same, limit formatting with snprintf", c.n, printed, 1e3, "ms", "printf");
}

// 4. 10,000 FINDs of random existing titles on the TITLE index (each reads its record)
// against std::map lookups of the same keys and SQLite's indexed SELECT.
void RowFind(const Context& c) {
  Open(c.table);
  const std::string ti = c.dir + "/FT";
  qv::Index_On(FieldKey(kTitle), ti);
  Check("Index_On");
  // The keys in the tree's nodes themselves, as an index holds them.
  using Key = std::array<char, 36>;
  std::map<Key, int32_t> tree;
  std::vector<std::string> probes(kFinds);
  std::vector<Key> probe_keys(kFinds);
  {
    std::vector<std::string> titles;
    titles.reserve(c.n);
    for (size_t i = 1; i <= c.n; ++i) {
      const Record r = Generate(i, Classes(c.n));
      titles.emplace_back(r.raw + Offset(kTitle), Length(kTitle));
      Key k;
      std::memcpy(k.data(), titles.back().data(), k.size());
      tree.emplace(k, static_cast<int32_t>(i));
    }
    std::mt19937_64 rng(c.n + 4);
    for (int i = 0; i < kFinds; ++i) {
      probes[i] = titles[rng() % c.n];
      std::memcpy(probe_keys[i].data(), probes[i].data(), 36);
    }
  }
#ifdef QV_HAVE_SQLITE
  sqlite3* db = OpenDb(c.db);
  Exec(db, "CREATE INDEX IF NOT EXISTS ititle ON t(title);");
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM t WHERE title = ?", -1, &q, nullptr);
#endif
  Timing t;
  int found = 0, hits = 0, rows = 0;
  for (int r = 0; r < c.rounds; ++r) {
    Open(c.table);
    qv::Set_Index_To(FieldKey(kTitle), ti, 1);
    Check("Set_Index_To");
    t.ours.push_back(Seconds([&] {
      found = 0;
      for (const auto& p : probes) {
        qv::FIND(p);
        found += qv::Found();
      }
    }));
    t.limit.push_back(Seconds([&] {
      hits = 0;
      for (const Key& p : probe_keys) {
        auto it = tree.find(p);
        hits += it != tree.end() && it->second > 0;
      }
    }));
#ifdef QV_HAVE_SQLITE
    t.sqlite.push_back(Seconds([&] {
      rows = 0;
      for (const auto& p : probes) {
        sqlite3_bind_text(q, 1, p.data(), static_cast<int>(p.size()), SQLITE_STATIC);
        if (sqlite3_step(q) == SQLITE_ROW) ++rows;
        sqlite3_reset(q);
      }
    }));
#endif
  }
#ifdef QV_HAVE_SQLITE
  sqlite3_finalize(q);
  sqlite3_close(db);
#endif
  qv::CloseDatabases();
  fs::remove(ti + ".IND");
  if (found != kFinds || hits != kFinds)
    std::printf("  (FIND found %d of %d, the tree %d, SQLite %d)\n", found, kFinds, hits, rows);
  Line("4 10,000 random FINDs", c.n, t, 1e3, "ms", "tree");
}

// The limit of Index_On: the table read in 1 MiB pieces, the 36-byte keys and record
// numbers taken out, sorted, and written as a file of `size` bytes in 1 MiB pieces with
// one fsync at the end (the build's work file is committed with one too).
void PlainIndex(const std::string& table, const std::string& out, size_t n, uintmax_t size) {
  struct Entry {
    char key[36];
    uint32_t rec;
  };
  std::vector<Entry> entries;
  entries.reserve(n);
  const int fd = ::open(table.c_str(), O_RDONLY);
  const size_t per = (1u << 20) / kRecordLength * kRecordLength;
  std::vector<char> buf(per);
  off_t pos = HeaderLength();
  uint32_t rec = 0;
  ssize_t got;
  while (rec < n && (got = ::pread(fd, buf.data(), per, pos)) >= kRecordLength) {
    for (ssize_t o = 0; o + kRecordLength <= got && rec < n; o += kRecordLength) {
      Entry e;
      std::memcpy(e.key, buf.data() + o + Offset(kTitle), 36);
      e.rec = ++rec;
      entries.push_back(e);
    }
    pos += got / kRecordLength * kRecordLength;
  }
  ::close(fd);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int k = std::memcmp(a.key, b.key, 36);
    return k < 0 || (k == 0 && a.rec < b.rec);
  });
  const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> w;
  w.reserve(1u << 20);
  uintmax_t written = 0;
  size_t next = 0;
  while (written < size) {
    w.clear();
    while (w.size() + sizeof(Entry) <= (1u << 20) && next < entries.size()) {
      const char* e = reinterpret_cast<const char*>(&entries[next++]);
      w.insert(w.end(), e, e + sizeof(Entry));
    }
    if (w.empty()) w.assign(std::min<uintmax_t>(1u << 20, size - written), '\0');
    const size_t put = static_cast<size_t>(std::min<uintmax_t>(w.size(), size - written));
    if (::write(o, w.data(), put) != static_cast<ssize_t>(put)) std::exit(1);
    written += put;
  }
  ::fsync(o);
  ::close(o);
}

// 5. Index_On with the 36-byte TITLE key.
void RowIndexOn(const Context& c) {
  const std::string ti = c.dir + "/XT", plain = c.dir + "/XP.IND";
  Timing t;
#ifdef QV_HAVE_SQLITE
  sqlite3* db = OpenDb(c.db);
#endif
  for (int r = 0; r < c.rounds; ++r) {
    Open(c.table);
    fs::remove(ti + ".IND");
    t.ours.push_back(Seconds([&] { qv::Index_On(FieldKey(kTitle), ti); }));
    Check("Index_On");
    qv::CloseDatabases();
    const uintmax_t size = fs::file_size(ti + ".IND");
    t.limit.push_back(Seconds([&] { PlainIndex(c.table, plain, c.n, size); }));
#ifdef QV_HAVE_SQLITE
    Exec(db, "DROP INDEX IF EXISTS ititle;");
    t.sqlite.push_back(Seconds([&] { Exec(db, "CREATE INDEX ititle ON t(title);"); }));
#endif
  }
#ifdef QV_HAVE_SQLITE
  sqlite3_close(db);
#endif
  fs::remove(ti + ".IND");
  fs::remove(plain);
  Line("5 Index_On, 36-byte key", c.n, t, 1e3, "ms");
}

// The limit of Search: 1 MiB reads, each position's first two bytes folded to lower case
// and compared with the word's, 32 positions at a time (AVX2) or 16 (SSE2), the rest of
// the word compared where both match. Counts the places.
// Whether the word (lower case) stands at p from its letter `from` on, case-blind.
inline bool WordAt(const char* p, const char* w, size_t from, size_t wl) {
  size_t k = from;
  while (k < wl && (p[k] | 0x20) == w[k]) ++k;
  return k == wl;
}
// The places among the 32 or 16 positions from p whose bits are set in m (the first two
// letters matched), and the places of the last positions from i, one at a time.
inline long Candidates(const char* p, uint32_t m, const char* w, size_t wl) {
  long n = 0;
  for (; m; m &= m - 1) n += WordAt(p + __builtin_ctz(m), w, 2, wl);
  return n;
}
inline long Tail(const char* p, size_t i, size_t len, const char* w, size_t wl) {
  long n = 0;
  for (; i + wl <= len; ++i) n += WordAt(p + i, w, 0, wl);
  return n;
}
__attribute__((target("avx2"))) long ScanAvx2(const char* p, size_t len, const char* w, size_t wl) {
  long n = 0;
  const __m256i fold = _mm256_set1_epi8(0x20), c0 = _mm256_set1_epi8(w[0]),
                c1 = _mm256_set1_epi8(w[1]);
  size_t i = 0;
  for (; i + 32 + wl <= len; i += 32) {
    const __m256i a =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), fold);
    const __m256i b =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1)), fold);
    const uint32_t m = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, c0), _mm256_cmpeq_epi8(b, c1))));
    if (m) n += Candidates(p + i, m, w, wl);
  }
  return n + Tail(p, i, len, w, wl);
}
long ScanSse2(const char* p, size_t len, const char* w, size_t wl) {
  long n = 0;
  const __m128i fold = _mm_set1_epi8(0x20), c0 = _mm_set1_epi8(w[0]), c1 = _mm_set1_epi8(w[1]);
  size_t i = 0;
  for (; i + 16 + wl <= len; i += 16) {
    const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), fold);
    const __m128i b =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1)), fold);
    const uint32_t m = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, c0), _mm_cmpeq_epi8(b, c1))));
    if (m) n += Candidates(p + i, m, w, wl);
  }
  return n + Tail(p, i, len, w, wl);
}
bool HasAvx2() {
  return __builtin_cpu_supports("avx2");
}

long PlainSearch(const std::string& path, const char* w) {
  const size_t wl = std::strlen(w), piece = 1u << 20;
  std::vector<char> buf(piece + wl);
  const int fd = ::open(path.c_str(), O_RDONLY);
  off_t pos = HeaderLength();
  size_t keep = 0;
  long n = 0;
  ssize_t got;
  static const bool avx2 = HasAvx2();
  while ((got = ::pread(fd, buf.data() + keep, piece, pos)) > 0) {
    pos += got;
    const size_t len = keep + static_cast<size_t>(got);
    n += avx2 ? ScanAvx2(buf.data(), len, w, wl) : ScanSse2(buf.data(), len, w, wl);
    keep = std::min(wl - 1, len);
    std::memmove(buf.data(), buf.data() + len - keep, keep);
  }
  ::close(fd);
  return n;
}

// The same scan over a mapping of the whole file: no copy out of the page cache.
long MappedSearch(const std::string& path, const char* w) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st {};
  ::fstat(fd, &st);
  const size_t size = static_cast<size_t>(st.st_size), h = static_cast<size_t>(HeaderLength());
  void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (m == MAP_FAILED || size < h) return -1;
  static const bool avx2 = HasAvx2();
  const char* p = static_cast<const char*>(m) + h;
  const long n =
      avx2 ? ScanAvx2(p, size - h, w, std::strlen(w)) : ScanSse2(p, size - h, w, std::strlen(w));
  ::munmap(m, size);
  return n;
}

// 6. Search for a six-letter word in 0.1% of the records, case-blind, every match visited.
void RowSearch(const Context& c) {
  Open(c.table);
  long found = 0, plain = 0;
  qv::SetSearchHook([&] { ++found; });  // never accepts: every place is visited
  Timing t, mapped;
  long in_map = 0;
  for (int r = 0; r < c.rounds; ++r) {
    found = 0;
    t.ours.push_back(Seconds([&] {
      uint8_t field = 0;
      qv::Search(true, field, kWord);
    }));
    t.limit.push_back(Seconds([&] { plain = PlainSearch(c.table, kWord); }));
    mapped.limit.push_back(Seconds([&] { in_map = MappedSearch(c.table, kWord); }));
  }
  mapped.ours = t.ours;
  qv::SetSearchHook(nullptr);
  qv::CloseDatabases();
  if (found != plain || found != in_map)
    std::printf("  (Search visited %ld places, the scans found %ld and %ld)\n", found, plain,
                in_map);
  Line("6 Search, every match visited", c.n, t, 1e3, "ms");
  Line("6 the same, limit scanning a mapping", c.n, mapped, 1e3, "ms", "map");
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

std::string Head(const char* argv0) {
  const qv::bench::ProjectDirs d = qv::bench::FindProjectDirs(argv0);
  std::string out;
  FILE* p =
      popen(("git -C '" + d.source + "' log -1 --format='%h %cs %s' 2>/dev/null").c_str(), "r");
  char buf[256];
  if (p && std::fgets(buf, sizeof buf, p)) out = buf;
  if (p) pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out.substr(0, 100);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes;
  std::vector<int> rows;
  int rounds = 3;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick")
      quick = true;
    else if (a == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--row" && i + 1 < argc)
      rows.push_back(std::atoi(argv[++i]));
    else if (std::atol(a.c_str()) > 0)
      sizes.push_back(std::strtoul(a.c_str(), nullptr, 10));
    else {
      std::fprintf(stderr,
                   "usage: engine_limit_bench [--quick] [--rounds N] [--row K]... [records...]\n");
      return 2;
    }
  }
  if (sizes.empty())
    sizes = quick ? std::vector<size_t>{100000} : std::vector<size_t>{10000, 100000, 1000000};
  if (rows.empty()) rows = {1, 2, 3, 4, 5, 6};

  const std::string head = Head(argv[0]);
  char tmpl[] = "/tmp/qv-engine-limit-XXXXXX";
  Context c;
  c.dir = mkdtemp(tmpl);
  c.rounds = rounds;
  if (chdir(c.dir.c_str()) != 0) return 1;
  qv::InitTableKit();
  qv::InitIndex();
  date_texts.reserve(kDates);
  for (int d = 0; d < kDates; ++d) {  // years of this century: two digits suffice
    char stored[8];
    DateDigits(d, stored);
    date_texts.push_back(qv::StoredToDate(std::string(stored, 8)));
  }

  std::printf("engine_limit_bench: %s\n", head.c_str());
  std::printf("machine: %u cores, %s, AVX2 %s\n", std::thread::hardware_concurrency(),
              CpuModel().c_str(),
              HasAvx2() ? "yes (the Search limit scans 32 wide)" : "no (16 wide)");
#ifdef QV_HAVE_SQLITE
  std::printf("SQLite %s: synchronous=OFF, rollback journal, one transaction a batch\n",
              sqlite3_libversion());
#else
  std::printf("SQLite: not built in (the column prints -)\n");
#endif
  std::printf("records of %d bytes; medians of %d interleaved rounds; work files in %s\n",
              kRecordLength, rounds, c.dir.c_str());
  std::printf(
      "2: AutoFlush off and the close timed, against SQLite's appends in one transaction and\n"
      "   the commit (no plain limit). 1: the limit column is GO with the unique key.\n");
  std::printf("%-44s %8s %9s %9s %9s %-3s  ratios\n", "workload", "records", "ours", "limit",
              "sqlite", "");
  std::fflush(stdout);
  for (size_t n : sizes) {
    c.n = n;
    c.table = c.dir + "/T" + std::to_string(n) + ".DBF";
    WriteTable(c.table, nullptr, n, Classes(n));
#ifdef QV_HAVE_SQLITE
    c.db = c.dir + "/t" + std::to_string(n) + ".sqlite";
    if (std::any_of(rows.begin(), rows.end(), [](int r) { return r == 2 || r == 4 || r == 5; }))
      MakeDb(c.db, n, Classes(n));
#endif
    for (int row : rows) {
      switch (row) {
        case 1:
          RowGo(c);
          break;
        case 2:
          RowAppends(c);
          break;
        case 3:
          RowBulk(c);
          break;
        case 4:
          RowFind(c);
          break;
        case 5:
          RowIndexOn(c);
          break;
        case 6:
          RowSearch(c);
          break;
        default:
          break;
      }
    }
    fs::remove(c.table);
#ifdef QV_HAVE_SQLITE
    fs::remove(c.db);
#endif
  }
  qv::ShutdownIndex();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(c.dir);
  return 0;
}
