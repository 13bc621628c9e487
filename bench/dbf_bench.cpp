// Table-file benchmark: reading every record of a 1,000,000-record table through
// GetDbfRecord (and through SKIP, with the record-buffer conversion) against a plain
// pread loop over the same bytes; appending with AutoFlush on against a plain
// write + fsync (and write + fdatasync) loop. Prints medians of several runs and the
// ratios. Usage: dbf_bench [records] [appends] [runs]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/exit.h"
#include "table/dbf_file.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/table_init.h"
#include "table/work_areas.h"

namespace {

using qv::bench::Seconds;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// NAME C30, BORN D8, QTY N5, COST N10.2, OK L1, CODE C9: 64 bytes a record; code page 437.
std::string Header(uint32_t count) {
  return qv::bench::TableHeader({{"NAME", 'C', 30},
                                 {"BORN", 'D', 8},
                                 {"QTY", 'N', 5},
                                 {"COST", 'N', 10, 2},
                                 {"OK", 'L', 1},
                                 {"CODE", 'C', 9}},
                                count, 0x01);
}

void WriteTable(const std::string& path, uint32_t count) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  const std::string h = Header(count);
  std::fwrite(h.data(), 1, h.size(), f);
  char rec[65];
  for (uint32_t i = 1; i <= count; ++i) {
    std::snprintf(rec, sizeof rec, " %-30.30s%08u%5u%10.2f%c%-9.9s", "Title of a program",
                  19900101 + i % 28, i % 1000, (i % 100000) / 100.0, i % 2 ? 'T' : 'F', "CODE");
    std::fwrite(rec, 1, 64, f);
  }
  std::fputc(0x1A, f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t records = argc > 1 ? static_cast<uint32_t>(std::atol(argv[1])) : 1000000;
  const int appends = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

  const std::string dir = (std::filesystem::temp_directory_path() / "qv_dbf_bench").string();
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  qv::InitTableKit();
  const std::string table = dir + "/BIG.DBF";
  WriteTable(table, records);
  const uint32_t hl = static_cast<uint32_t>(Header(0).size());

  std::vector<double> get_t, skip_t, pread_t;
  long checksum = 0;
  for (int r = 0; r < runs; ++r) {
    // Plain pread loop, one record at a time.
    pread_t.push_back(Seconds([&] {
      int fd = ::open(table.c_str(), O_RDONLY);
      char buf[64];
      for (uint32_t n = 0; n < records; ++n) {
        if (::pread(fd, buf, 64, hl + static_cast<off_t>(n) * 64) != 64) std::abort();
        checksum += buf[1];
      }
      ::close(fd);
    }));
    qv::DbfTable t;
    qv::OpenDbf(t, table);
    get_t.push_back(Seconds([&] {
      for (int32_t n = 1; n <= static_cast<int32_t>(records); ++n) {
        qv::GetDbfRecord(t, n);
        checksum += t.raw_record[1];
      }
    }));
    qv::CloseDbf(t);
    qv::USE(table);
    skip_t.push_back(Seconds([&] {
      for (qv::GoTop(); !qv::dEOF(); qv::SKIP(1)) checksum += qv::CurrentArea()->buffer[2];
    }));
    qv::USE("");
  }

  // Appends: AutoFlush on (header, record and end mark, then a commit each) against a
  // plain write + fsync / fdatasync of one record each.
  std::vector<double> append_t, fsync_t, fdatasync_t;
  for (int r = 0; r < runs; ++r) {
    const std::string small = dir + "/SMALL.DBF";
    WriteTable(small, 0);
    qv::USE(small);
    qv::AutoFlushOn();
    qv::ClearRecord();
    append_t.push_back(Seconds([&] {
      for (int i = 0; i < appends; ++i) qv::Append();
    }));
    qv::SetAutoFlush(false);
    qv::USE("");
    for (int sync = 0; sync < 2; ++sync) {
      const std::string plain = dir + "/PLAIN.BIN";
      int fd = ::open(plain.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
      char rec[64];
      std::memset(rec, ' ', sizeof rec);
      const double s = Seconds([&] {
        for (int i = 0; i < appends; ++i) {
          if (::write(fd, rec, sizeof rec) != 64) std::abort();
          sync == 0 ? ::fsync(fd) : ::fdatasync(fd);
        }
      });
      ::close(fd);
      (sync == 0 ? fsync_t : fdatasync_t).push_back(s);
    }
  }

  const double p = Median(pread_t), g = Median(get_t), k = Median(skip_t);
  const double a = Median(append_t), fs = Median(fsync_t), fd = Median(fdatasync_t);
  std::printf("records read: %u (64 bytes each), medians of %d runs\n", records, runs);
  std::printf("  plain pread loop        %8.3f s  %7.1f ns/record\n", p, p / records * 1e9);
  std::printf("  GetDbfRecord            %8.3f s  %7.1f ns/record  ratio %.2f\n", g,
              g / records * 1e9, g / p);
  std::printf("  SKIP (with conversion)  %8.3f s  %7.1f ns/record  ratio %.2f\n", k,
              k / records * 1e9, k / p);
  std::printf("appends: %d, medians of %d runs\n", appends, runs);
  std::printf("  write + fsync           %8.3f s  %7.1f us/record\n", fs, fs / appends * 1e6);
  std::printf("  write + fdatasync       %8.3f s  %7.1f us/record\n", fd, fd / appends * 1e6);
  std::printf(
      "  Append, AutoFlush on    %8.3f s  %7.1f us/record  ratio %.2f to fsync, %.2f to "
      "fdatasync\n",
      a, a / appends * 1e6, a / fs, a / fd);
  std::printf("(checksum %ld)\n", checksum);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
