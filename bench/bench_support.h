// Pieces the benchmark programs share: timing, the project's directories and the sample
// catalogue in a scratch directory, the header of a table file they generate (each
// writes its own records in bulk, which is the fast part), and the screen as a frame for
// the terminal renderer. Header-only, so a benchmark needs nothing but the
// include; nothing here reports failures (a benchmark checks the files it writes) but
// the sample catalogue's script.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/pc.h"
#include "platform/screen_render.h"

namespace qv::bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The time one call of fn takes.
inline double Seconds(const std::function<void()>& fn) {
  const auto t0 = Clock::now();
  fn();
  return SecondsSince(t0);
}

// The median of `runs` timings of fn; prepare, when given, runs untimed before each.
inline double MedianSeconds(int runs, const std::function<void()>& prepare,
                            const std::function<void()>& fn) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    if (prepare) prepare();
    t.push_back(Seconds(fn));
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// One figure against its baseline measured in the same run, with their ratio.
inline void RatioLine(const char* what, double ours, const char* base_name, double base) {
  std::printf("  %-34s %9.1f ms   %-28s %9.1f ms   ratio %.2f\n", what, ours * 1e3, base_name,
              base * 1e3, ours / base);
}

// The build and source directories of a benchmark that runs the project's tools:
// QV_BUILD_DIR and QV_SOURCE_DIR, or taken from where the program lies
// (<build>/bench/<name>, the build directory inside the source tree).
struct ProjectDirs {
  std::string build, source;
};
inline ProjectDirs FindProjectDirs(const char* argv0) {
  ProjectDirs d;
  d.build = std::getenv("QV_BUILD_DIR")
                ? std::getenv("QV_BUILD_DIR")
                : std::filesystem::absolute(argv0).parent_path().parent_path().string();
  d.source = std::getenv("QV_SOURCE_DIR") ? std::getenv("QV_SOURCE_DIR")
                                          : std::filesystem::path(d.build).parent_path().string();
  return d;
}

// Makes the sample catalogue (tools/make-sample.sh) in a scratch directory of its own
// named after the benchmark and the process, and makes it the current directory. Ends
// the benchmark with a message when the script fails.
inline std::filesystem::path SampleCatalogueScratch(const ProjectDirs& d, const std::string& name) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  const std::string cmd = "QV_BUILD_DIR=" + d.build + " " + d.source + "/tools/make-sample.sh " +
                          scratch.string() + " >/dev/null";
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    std::exit(1);
  }
  std::filesystem::current_path(scratch);
  return scratch;
}

struct TableField {
  const char* name;  // up to 10 characters
  char type;
  int length;
  int decimals = 0;
};

// The header of a table of `records` records with these fields, dated 2026-12-20:
//   OFFSET  SIZE  MEANING
//   0       1     version 03h (no memo file)
//   1       3     date of last update: year - 1900, month, day
//   4       4     record count, little-endian
//   8       2     header length 32 + 32 * fields + 1
//   10      2     record length 1 + field lengths
//   29      1     language driver
//   32      32n   a descriptor per field: name (NUL-padded, 11), type at 11, length at
//                 16, decimals at 17
//   32+32n  1     0Dh, the end of the descriptors
// The records and the 1Ah end mark follow; the caller writes them.
inline std::string TableHeader(const std::vector<TableField>& fields, uint32_t records,
                               uint8_t language_driver = 0) {
  int record_length = 1;
  for (const TableField& f : fields) record_length += f.length;
  const int header_length = 32 + 32 * static_cast<int>(fields.size()) + 1;
  std::string h(32, '\0');
  h[0] = 0x03;
  h[1] = 126;
  h[2] = 12;
  h[3] = 20;
  qv::bytes::PutLe32(&h[4], static_cast<uint32_t>(records));
  h[8] = static_cast<char>(header_length & 0xFF);
  h[9] = static_cast<char>(header_length >> 8);
  h[10] = static_cast<char>(record_length & 0xFF);
  h[11] = static_cast<char>(record_length >> 8);
  h[29] = static_cast<char>(language_driver);
  for (const TableField& f : fields) {
    std::string d(32, '\0');
    std::memcpy(d.data(), f.name, std::strlen(f.name));
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    h += d;
  }
  h += '\x0D';
  return h;
}

// Video memory and the cursor as the terminal renderer takes them.
inline term::Frame ScreenFrame() {
  term::Frame f;
  f.rows = pc::ScreenRows();
  f.cells.assign(pc::VideoMemory(), pc::VideoMemory() + f.rows * pc::kColumns);
  pc::GetCursorPos(f.cur_col, f.cur_row);
  return f;
}

}  // namespace qv::bench
