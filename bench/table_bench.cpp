// Table engine benchmarks, each against a plain baseline measured in the same run
// (medians of several runs): SKIP through a table against a plain read loop, Search
// against grep and a plain memmem scan, Append with AutoFlush against write +
// fdatasync, Pack against a plain copy of the live records and against SQLite's
// DELETE + VACUUM, and the peak memory of Search and Pack as the table grows.
//
// Usage: table_bench [records]   (default 1000000; work files in a temporary dir)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/search.h"
#include "table/table_init.h"
#include "table/work_areas.h"

namespace {

// Times SKIP, Search, Append and Pack of the table engine and prints each beside its baselines.
// main takes the memory figures first, in forked children, and only then starts the table kit in
// its own process and runs the four timed parts one after the other. Each timed part writes its
// own table into the work directory with MakeTable and opens it through Open, which closes the
// table left by the part before. The engine works on one current table, so the calls between two
// Opens act on the table opened last.
constexpr int kRuns = 5;
// 96 bytes: one for the deletion flag, then the four fields. The field list and the format string
// in MakeTable must add up to the same length, and the baselines step through the files by it.
constexpr int kRecordLength = 1 + 30 + 20 + 5 + 40;  // NAME C30, CITY C20, QTY N5, NOTE C40
// Only grep, which ignores case, gets this spelling. The memmem scan has the lower-case word
// written out and takes just the length from here, so change both together.
const char* kWord = "QUOKKA";

using qv::bench::RatioLine;
using qv::bench::Seconds;

// Median of kRuns timings; prepare runs untimed before each.
double Median(const std::function<void()>& prepare, const std::function<void()>& fn) {
  return qv::bench::MedianSeconds(kRuns, prepare, fn);
}

void Die(const char* what) {
  std::fprintf(stderr, "table_bench: %s: %d %s\n", what, qv::ErrorCode(), qv::ErrorText().c_str());
  std::exit(1);
}

// A table of n records; every 1000th holds the word once, every 10th is deleted when
// asked.
void MakeTable(const std::string& path, int n, bool deleted_tenth) {
  // The header already states n records, so exactly n must follow it.
  const std::string h = qv::bench::TableHeader(
      {{"NAME", 'C', 30}, {"CITY", 'C', 20}, {"QTY", 'N', 5}, {"NOTE", 'C', 40}},
      static_cast<uint32_t>(n));
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(h.data(), 1, h.size(), out);
  // One byte more than a record, for the terminating zero that snprintf writes; fwrite leaves it
  // out of the file.
  char rec[kRecordLength + 1];
  for (int i = 1; i <= n; ++i) {
    // Width and precision together pad and cut each text to its field, which keeps every record at
    // 96 bytes. Record 500 gets Springfield (500 % 3 is 2), quantity 500 and the note with the
    // word. Such records are also multiples of ten, so with deleted_tenth all of them are marked
    // deleted.
    std::snprintf(
        rec, sizeof rec, "%c%-30.30s%-20.20s%5d%-40.40s", deleted_tenth && i % 10 == 0 ? '*' : ' ',
        ("Title number " + std::to_string(i)).c_str(), i % 3 ? "Springfield" : "Shelbyville",
        i % 1000,
        i % 1000 == 500 ? "a note about the quokka here" : "an ordinary note, nothing more");
    std::fwrite(rec, 1, kRecordLength, out);
  }
  // The end-of-file mark of the dBASE format. The read loops below meet it as a single byte after
  // the last record.
  std::fputc(0x1A, out);
  std::fclose(out);
}

// The paths stand in single quotes in the shell command, so they must not contain one themselves.
void CopyFile(const std::string& from, const std::string& to) {
  std::string cmd = "cp '" + from + "' '" + to + "'";
  if (std::system(cmd.c_str()) != 0) std::exit(1);
}

// Returns what the command writes to its standard output, or an empty text when popen fails.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[256];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  return out;
}

void Open(const std::string& name) {
  qv::CloseDatabases();
  qv::USE(name);
  if (qv::ErrorCode() != 0) Die("USE");
}

// ---- the measurements ----

void BenchSkip(const std::string& dir, int n) {
  std::string path = dir + "/SKIPT.DBF";
  MakeTable(path, n, false);
  Open(path);
  long visited = 0;
  double ours = Median(nullptr, [&] {
    qv::GoTop();
    // GoTop counts as the first move and the SKIP that reaches the end as the last, so n records
    // give n + 1 moves.
    visited = 1;
    while (!qv::dEOF()) {
      qv::SKIP(1);
      ++visited;
    }
  });
  long plain_count = 0;
  double plain = Median(nullptr, [&] {
    int fd = ::open(path.c_str(), O_RDONLY);
    char rec[kRecordLength];
    plain_count = 0;
    // The first record starts at byte 161: a 32-byte header, four field descriptors of 32 bytes
    // and the byte that ends them.
    off_t pos = 32 + 4 * 32 + 1;
    // After the last record only the end mark is left, so pread returns 1 instead of 96 and the
    // loop stops without counting it.
    while (::pread(fd, rec, kRecordLength, pos) == kRecordLength) {
      pos += kRecordLength;
      ++plain_count;
    }
    ::close(fd);
  });
  std::printf("SKIP through %d records (%ld moves):\n", n, visited);
  RatioLine("GoTop + SKIP(1) to the end", ours, "pread per record", plain);
}

void BenchSearch(const std::string& dir, int n) {
  std::string path = dir + "/SRCH.DBF";
  MakeTable(path, n, false);
  Open(path);
  long found = 0;
  qv::SetSearchHook([&] { ++found; });  // never accepts: every occurrence is visited
  double ours = Median([&] { found = 0; },
                       [&] {
                         uint8_t field = 0;
                         qv::Search(true, field, "quokka");
                       });
  // The hook refers to the local variable found, so it must be gone before this function returns.
  qv::SetSearchHook(nullptr);
  std::string grep_count;
  double grep = Median(nullptr, [&] {
    // With -o grep prints every match on a line of its own, so wc counts occurrences; counting
    // matching lines would fail here, as the records hold no line breaks.
    grep_count = Shell("grep -a -o -i -F " + std::string(kWord) + " '" + path + "' | wc -l");
  });
  long mm = 0;
  double memmem_scan = Median(nullptr, [&] {
    int fd = ::open(path.c_str(), O_RDONLY);
    // The 16 spare bytes take the tail carried over from the previous read, five bytes at most.
    std::vector<char> buf(65520 + 16);
    size_t keep = 0, wl = std::strlen(kWord);
    mm = 0;
    ssize_t got;
    while ((got = ::read(fd, buf.data() + keep, 65520)) > 0) {
      size_t len = keep + static_cast<size_t>(got);
      const char* p = buf.data();
      const char* end = buf.data() + len;
      while ((p = static_cast<const char*>(memmem(p, end - p, "quokka", wl)))) {
        ++mm;
        p += wl;
      }
      // Carries the last five bytes to the front so that a word cut by a read is still found, for
      // example "quo" at the end of one and "kka" at the start of the next. Five bytes cannot hold
      // the whole word, so no match is counted twice.
      keep = std::min(wl - 1, len);
      std::memmove(buf.data(), buf.data() + len - keep, keep);
    }
    ::close(fd);
  });
  std::printf(
      "Search for a six-letter word in 0.1%% of %d records (found %ld; grep %ld; memmem %ld):\n", n,
      found, std::atol(grep_count.c_str()), mm);
  RatioLine("Search, case-blind, every match", ours, "grep -a -o -i -F | wc -l", grep);
  RatioLine("Search, case-blind, every match", ours, "memmem scan, exact case", memmem_scan);
}

void BenchAppend(const std::string& dir) {
  const int n = 2000;
  std::string path = dir + "/APP.DBF";
  // Each run starts from a new empty table. Without that the five runs would pile up 10,000
  // records and the count check below would fail.
  double ours = Median(
      [&] {
        MakeTable(path, 0, false);
        Open(path);
        qv::AutoFlushOn();
      },
      [&] {
        for (int i = 0; i < n; ++i) {
          qv::ClearRecord();
          qv::SetSlotText(static_cast<uint8_t*>(qv::FieldAddress(1)), 30, "Appended title");
          qv::Append();
        }
      });
  if (qv::RecCount() != n) Die("Append count");
  qv::CloseDatabases();
  std::string plain_path = dir + "/PLAIN.BIN";
  double plain = Median(nullptr, [&] {
    int fd = ::open(plain_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    char rec[kRecordLength];
    std::memset(rec, ' ', sizeof rec);
    for (int i = 0; i < n; ++i) {
      if (::pwrite(fd, rec, kRecordLength, static_cast<off_t>(i) * kRecordLength) != kRecordLength)
        std::exit(1);
      ::fdatasync(fd);
    }
    ::close(fd);
  });
  std::printf("Append %d records, each reaching the disk:\n", n);
  RatioLine("Append with AutoFlush", ours, "pwrite + fdatasync", plain);
}

void BenchPack(const std::string& dir, int n) {
  std::string master = dir + "/PACKM.DBF", path = dir + "/PACKT.DBF";
  MakeTable(master, n, true);
  int32_t left = 0;
  double ours = Median(
      [&] {
        // Pack changes the table itself, so each run works on a new copy of the master. The table
        // of the run before is closed before its file is overwritten.
        qv::CloseDatabases();
        CopyFile(master, path);
        Open(path);
      },
      [&] {
        qv::Pack();
        left = qv::RecCount();
      });
  qv::CloseDatabases();
  std::string copy = dir + "/COPY.BIN";
  double plain = Median(nullptr, [&] {
    int in = ::open(master.c_str(), O_RDONLY);
    int out = ::open(copy.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    // 682 whole records, 65,472 bytes, so each full read ends on a record boundary and the flag of
    // each record lies at a multiple of 96.
    const size_t per = 65536 / kRecordLength;
    std::vector<char> buf(per * kRecordLength), o(per * kRecordLength);
    off_t pos = 32 + 4 * 32 + 1;
    ssize_t got;
    while ((got = ::pread(in, buf.data(), buf.size(), pos)) >= kRecordLength) {
      size_t k = 0;
      // The bound leaves out an incomplete record, which also drops the end mark when it comes in
      // with the last block.
      for (ssize_t r = 0; r + kRecordLength <= got; r += kRecordLength)
        if (buf[r] != '*') {
          std::memcpy(o.data() + k, buf.data() + r, kRecordLength);
          k += kRecordLength;
        }
      if (::write(out, o.data(), k) != static_cast<ssize_t>(k)) std::exit(1);
      pos += got;
    }
    ::fsync(out);
    ::close(in);
    ::close(out);
  });
  std::string db = dir + "/pack.db", dbm = dir + "/packm.db";
  Shell("sqlite3 '" + dbm +
        "' \"CREATE TABLE t(name TEXT, city TEXT, qty INT, note TEXT, del INT);"
        " WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<" +
        std::to_string(n) +
        ") INSERT INTO t SELECT 'Title number '||x, 'Springfield', x%1000, 'an ordinary note, "
        "nothing more', x%10=0 FROM c;\"");
  // This time includes starting the shell and the sqlite3 program, while Pack runs inside this
  // process.
  double sqlite = Median([&] { CopyFile(dbm, db); },
                         [&] { Shell("sqlite3 '" + db + "' 'DELETE FROM t WHERE del; VACUUM;'"); });
  std::printf("Pack %d records, 10%% deleted (%d left):\n", n, left);
  RatioLine("Pack", ours, "copy of the live records", plain);
  RatioLine("Pack", ours, "sqlite3 DELETE + VACUUM", sqlite);
}

// Peak resident memory of a child that builds, searches and packs a table of n records.
long PeakKb(const std::string& dir, int n) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string path = dir + "/MEM" + std::to_string(n) + ".DBF";
    MakeTable(path, n, true);
    qv::InitTableKit();
    qv::FatalErrorsOff();
    Open(path);
    uint8_t field = 0;
    // A text that no record holds makes the search go through the whole table.
    qv::Search(true, field, "no such text anywhere");
    qv::GoTop();
    while (!qv::dEOF()) qv::SKIP(1);
    qv::Pack();
    qv::CloseDatabases();
    ::unlink(path.c_str());
    // _exit skips the stdio buffers inherited at the fork; exit would print the parent's pending
    // output a second time.
    _exit(0);
  }
  int status = 0;
  struct rusage ru {};
  // wait4 reports the usage of this one child, so an earlier, larger child cannot hide the figure.
  // Linux gives ru_maxrss in kilobytes.
  wait4(pid, &status, 0, &ru);
  return ru.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  // mkdtemp writes the final name into this array, so it cannot be a string literal.
  char tmpl[] = "/tmp/table_bench.XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::printf("table_bench: %d records of %d bytes, medians of %d runs, work dir %s\n\n", n,
              kRecordLength, kRuns, dir.c_str());
  std::printf("Peak memory (search, skip and pack in a fresh process):\n");
  // By default 10,000, 100,000 and 1,000,000 records; figures that stay level show memory that
  // does not depend on the table size.
  for (int size : {n / 100, n / 10, n})
    std::printf("  %8d records: %6ld KB\n", size, PeakKb(dir, size));
  std::printf("\n");
  qv::InitTableKit();
  qv::FatalErrorsOff();
  BenchSkip(dir, n);
  BenchSearch(dir, n);
  BenchAppend(dir);
  BenchPack(dir, n);
  qv::CloseDatabases();
  Shell("rm -rf '" + dir + "'");
  return 0;
}
