// quilvara-tool dump over 1,000,000 records of each table format the formats reader
// knows: dBASE III with its .DBT, dBASE IV with its .DBT (block headers), FoxPro 2 and
// Visual FoxPro with their .FPT; a memo every tenth record (tables of
// bench/format_tables.h, shared with tool_check_bench). For each format: the command
// (CSV, and --json) in a child process, its seconds and peak memory (the child's
// maximum resident set: it reads a record at a time and a memo at a time, so it stays
// the same whatever the size of the table), against one plain pass over the table and
// its memo file (1 MB reads summing every byte), the floor of any reader of all of it.
// Usage: formats_bench [RECORDS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/format_tables.h"

using namespace qv::bench;

int main(int argc, char** argv) {
  const uint32_t records = argc > 1 ? static_cast<uint32_t>(std::atol(argv[1])) : 1000000;
  const ProjectDirs dirs = FindProjectDirs(argv[0]);
  Spawner spawner(dirs.build + "/bin/quilvara-tool");
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("formats-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::filesystem::current_path(scratch);
  std::printf("dump of %u records, a memo every tenth record\n", records);
  int failures = 0;
  for (const Format& f : kFormats) {
    const std::string name = std::string("T") + std::to_string(f.version) + ".DBF";
    const std::string memo_name = name.substr(0, name.size() - 3) + f.memo_ext;
    WriteBenchTable(f, records, name, memo_name, nullptr);
    const double plain = PlainRead(name) + PlainRead(memo_name);
    const double mb =
        (std::filesystem::file_size(name) + std::filesystem::file_size(memo_name)) / 1e6;
    std::printf("%s (%s, %s, %.1f MB): plain read %.3f s\n", f.name, name.c_str(),
                memo_name.c_str(), mb, plain);
    for (const bool json : {false, true}) {
      std::vector<std::string> args{"dump"};
      if (json) args.push_back("--json");
      args.push_back((scratch / name).string());
      const Child c = spawner.Run(args);
      std::printf(
          "  dump%-7s status %d  %7.3f s  %6.1f ns/record  ratio %5.1f  peak memory %6.1f MB\n",
          json ? " --json" : "", c.status, c.seconds, c.seconds / records * 1e9, c.seconds / plain,
          c.peak_kb / 1024.0);
      if (c.status != 0) ++failures;
    }
    std::filesystem::remove(name);
    std::filesystem::remove(memo_name);
  }
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(scratch);
  return failures ? 1 : 0;
}
