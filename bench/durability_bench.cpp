// What the all-or-nothing changes cost: Pack and PackMemoFile of a table with a memo
// file, and Append and Replace with AutoFlush, each against a plain baseline measured
// in the same run (medians of several runs): a plain copy of the files with one fsync
// for the whole-file operations, one pwrite + fsync per record for the record ones.
// Build the same program on an older tree to see the figures before a change.
//
// Usage: durability_bench [records]   (default 200000; work files in a temporary dir)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/byte_order.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/table_init.h"
#include "table/work_areas.h"

namespace {

constexpr int kRuns = 5;
constexpr int kRecordLength = 1 + 30 + 40 + 10;  // NAME C30, NOTE C40, MEMO M10
constexpr int kRecordWrites = 500;               // appends and replaces timed

using qv::bench::RatioLine;
using qv::bench::Seconds;

// Median of kRuns timings; prepare runs untimed before each.
double Median(const std::function<void()>& prepare, const std::function<void()>& fn) {
  return qv::bench::MedianSeconds(kRuns, prepare, fn);
}

void Die(const char* what) {
  std::fprintf(stderr, "durability_bench: %s: %d %s\n", what, qv::ErrorCode(),
               qv::ErrorText().c_str());
  std::exit(1);
}

void Le32(std::string& b, size_t at, uint32_t v) {
  qv::bytes::PutLe32(&b[at], v);
}

// A table of n records (every 10th deleted) and its memo file: every 2nd record has a
// memo of one block, and every 4th memo has an older copy before it that no record
// links to any more (wasted).
void MakeTable(const std::string& dir, int n) {
  std::string h = qv::bench::TableHeader({{"NAME", 'C', 30}, {"NOTE", 'C', 40}, {"MEMO", 'M', 10}},
                                         static_cast<uint32_t>(n));
  h[0] = static_cast<char>(0x83);
  std::string memo(512, '\0');
  std::string dbf = h;
  dbf.reserve(h.size() + static_cast<size_t>(n) * kRecordLength + 1);
  char rec[kRecordLength + 1];
  for (int i = 1; i <= n; ++i) {
    uint32_t block = 0;
    if (i % 2 == 0) {
      std::string text =
          "The memo of record " + std::to_string(i) + ", a line of text.\r\n\x1A\x1A";
      text.resize(512, '\0');
      if (i % 8 == 0) memo += text;  // the old copy
      block = static_cast<uint32_t>(memo.size() / 512);
      memo += text;
    }
    std::string link = block ? std::to_string(block) : "";
    std::snprintf(rec, sizeof rec, "%c%-30.30s%-40.40s%10s", i % 10 == 0 ? '*' : ' ',
                  ("Title number " + std::to_string(i)).c_str(), "an ordinary note, nothing more",
                  link.c_str());
    dbf.append(rec, kRecordLength);
  }
  dbf += '\x1A';
  Le32(memo, 0, static_cast<uint32_t>(memo.size() / 512));
  Le32(memo, 32, static_cast<uint32_t>(n / 8));
  for (const auto& [name, bytes] : {std::pair{"/T.DBF", &dbf}, std::pair{"/T.DBT", &memo}}) {
    FILE* out = std::fopen((dir + name).c_str(), "wb");
    std::fwrite(bytes->data(), 1, bytes->size(), out);
    std::fclose(out);
  }
}

void Open(const std::string& dir) {
  qv::Select(1);
  qv::USE(dir + "/T");
  if (qv::ErrorCode() != 0) Die("USE");
}

// The baseline of a whole-file change: the table and its memo file copied once, with
// one fsync each.
void PlainCopy(const std::string& dir) {
  for (const char* name : {"/T.DBF", "/T.DBT"}) {
    int in = ::open((dir + name).c_str(), O_RDONLY);
    int out =
        ::open((dir + name + std::string(".copy")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buf(256 * 1024);
    ssize_t got;
    while ((got = ::read(in, buf.data(), buf.size())) > 0)
      if (::write(out, buf.data(), static_cast<size_t>(got)) != got) Die("copy");
    ::fsync(out);
    ::close(in);
    ::close(out);
  }
}

// The baseline of a record change: the record written in place and the file synced.
double PlainRecordWrites(const std::string& dir) {
  int fd = ::open((dir + "/T.DBF").c_str(), O_RDWR);
  std::string rec(kRecordLength, ' ');
  const double s = Seconds([&] {
    for (int i = 0; i < kRecordWrites; ++i) {
      if (::pwrite(fd, rec.data(), rec.size(), 4096 + static_cast<off_t>(i) * kRecordLength) < 0)
        Die("pwrite");
      ::fsync(fd);
    }
  });
  ::close(fd);
  return s;
}

void BenchPack(const std::string& dir, int n) {
  auto prepare = [&] {
    qv::CloseDatabases();
    MakeTable(dir, n);
    Open(dir);
  };
  const double pack = Median(prepare, [] {
    qv::Pack();
    if (qv::ErrorCode() != 0) Die("Pack");
  });
  const double memo = Median(prepare, [] {
    qv::PackMemoFile();
    if (qv::ErrorCode() != 0) Die("PackMemoFile");
  });
  qv::CloseDatabases();
  MakeTable(dir, n);
  const double copy = Median(nullptr, [&] { PlainCopy(dir); });
  RatioLine("Pack (table and memo file)", pack, "copy of both + fsync", copy);
  RatioLine("PackMemoFile", memo, "copy of both + fsync", copy);
}

void BenchRecordWrites(const std::string& dir) {
  qv::AutoFlushOn();
  auto prepare = [&] {
    qv::CloseDatabases();
    MakeTable(dir, 1000);
    Open(dir);
  };
  const double append = Median(prepare, [] {
    for (int i = 0; i < kRecordWrites; ++i) {
      qv::Append();
      if (qv::ErrorCode() != 0) Die("Append");
    }
  });
  const double replace = Median(prepare, [] {
    for (int i = 1; i <= kRecordWrites; ++i) {
      qv::GO(i);
      std::memset(qv::FieldAddress(2), 'x', 8);
      qv::Replace();
      if (qv::ErrorCode() != 0) Die("Replace");
    }
  });
  qv::CloseDatabases();
  const double plain = Median(nullptr, [&] { PlainRecordWrites(dir); });
  char what[64];
  std::snprintf(what, sizeof what, "%d Append, AutoFlush", kRecordWrites);
  RatioLine(what, append, "pwrite + fsync each", plain);
  std::snprintf(what, sizeof what, "%d Replace, AutoFlush", kRecordWrites);
  RatioLine(what, replace, "pwrite + fsync each", plain);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 200000;
  char tmpl[] = "/tmp/durability_bench.XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::printf("durability_bench: %d records of %d bytes with a memo file, medians of %d runs\n\n",
              n, kRecordLength, kRuns);
  qv::InitTableKit();
  qv::InitMemo();
  qv::FatalErrorsOff();
  BenchPack(dir, n);
  BenchRecordWrites(dir);
  qv::CloseDatabases();
  if (std::system(("rm -rf '" + dir + "'").c_str()) != 0)
    std::fprintf(stderr, "durability_bench: %s not removed\n", dir.c_str());
  return 0;
}
