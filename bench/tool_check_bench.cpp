// quilvara-tool check over 1,000,000 records of each table format it checks: dBASE III
// with its .DBT, dBASE IV with its .DBT (block headers), FoxPro 2 and Visual FoxPro with
// their .FPT; a memo every tenth record, and for dBASE III an index of 1,000,000 keys
// checked with --key. The files are written to a scratch folder, then for each format:
// - the checkers in this process, reading the files through FileBytes as the command
//   does, against a plain read of the same files (1 MB reads summing the bytes), the
//   floor of any checker that reads them all: seconds, nanoseconds a record, the ratio;
// - the command itself (bin/quilvara-tool check) in a child process: its seconds and its
//   peak memory (the child's maximum resident set), which stays the same whatever the
//   size of the table, as the findings are written as they are found.
// The tables are written by bench/format_tables.h, which bench/formats_bench.cpp (dump)
// shares. Usage: tool_check_bench [RECORDS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/format_tables.h"
#include "platform/byte_order.h"
#include "tests/support/index_maker.h"
#include "tools/tool/file_bytes.h"
#include "tools/tool/index_check.h"
#include "tools/tool/key_expression.h"
#include "tools/tool/memo_check.h"
#include "tools/tool/table_check.h"

using namespace qv::bench;

int main(int argc, char** argv) {
  const uint32_t records = argc > 1 ? static_cast<uint32_t>(std::atol(argv[1])) : 1000000;
  const qv::bench::ProjectDirs dirs = qv::bench::FindProjectDirs(argv[0]);
  Spawner spawner(dirs.build + "/bin/quilvara-tool");
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("tool-check-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::filesystem::current_path(scratch);
  std::printf("check of %u records, a memo every tenth record\n", records);
  int failures = 0;
  for (const Format& f : kFormats) {
    const std::string name = std::string("T") + std::to_string(f.version) + ".DBF";
    const std::string memo_name = name.substr(0, name.size() - 3) + f.memo_ext;
    std::vector<std::string> keys;
    const bool with_index = f.memo == Format::kDbt3 && !f.visual;
    WriteBenchTable(f, records, name, memo_name, with_index ? &keys : nullptr);
    std::string index_name;
    if (with_index) {
      index_name = name.substr(0, name.size() - 3) + "IND";
      WriteFile(index_name, qv::test::SoundIndexBytes(keys, 8));
      keys = std::vector<std::string>();
    }

    // The checkers in this process.
    qv::tool::Findings found([](const qv::tool::Finding&) {});
    qv::tool::TableFacts facts;
    qv::tool::FileBytes table_bytes, memo_bytes, index_bytes;
    table_bytes.Open(name);
    memo_bytes.Open(memo_name);
    const double t = Seconds([&] { qv::tool::CheckTable(name, table_bytes, found, facts); });
    const double m =
        Seconds([&] { qv::tool::CheckMemo(memo_name, memo_bytes, facts, table_bytes, found); });
    double x = 0;
    if (with_index) {
      index_bytes.Open(index_name);
      std::vector<qv::tool::KeyField> kf;
      for (const qv::tool::CheckedField& c : facts.fields)
        kf.push_back(qv::tool::KeyField{c.name, c.offset, c.length});
      qv::tool::KeyExpression key;
      std::string why;
      key.Parse("CODE", kf, name, why);
      const qv::tool::KeyCheck keyed{&key, "CODE", &table_bytes, &facts};
      x = Seconds(
          [&] { qv::tool::CheckIndex(index_name, index_bytes, records, name, keyed, found); });
    }
    const double tf = PlainRead(name), mf = PlainRead(memo_name);
    const double xf = with_index ? PlainRead(index_name) : 0;
    std::printf("%s (%s, %s): %zu findings, %zu memo links\n", f.name, name.c_str(),
                memo_name.c_str(), found.size(), facts.links.size());
    std::printf("  table  %6.1f MB  %7.3f s  %6.1f ns/record  plain read %.3f s  ratio %5.1f\n",
                table_bytes.size() / 1e6, t, t / records * 1e9, tf, t / tf);
    std::printf("  memo   %6.1f MB  %7.3f s  %6.1f ns/link    plain read %.3f s  ratio %5.1f\n",
                memo_bytes.size() / 1e6, m, facts.links.empty() ? 0 : m / facts.links.size() * 1e9,
                mf, m / mf);
    if (with_index)
      std::printf(
          "  index  %6.1f MB  %7.3f s  %6.1f ns/key     plain read %.3f s  ratio %5.1f"
          "  (--key CODE)\n",
          index_bytes.size() / 1e6, x, x / records * 1e9, xf, x / xf);
    // The spawner works in the folder the benchmark started in.
    std::vector<std::string> args{"check", (scratch / name).string()};
    if (with_index) args.insert(args.end(), {(scratch / index_name).string(), "--key", "CODE"});
    const Child c = spawner.Run(args);
    std::printf("  quilvara-tool check: status %d  %7.3f s  peak memory %6.1f MB\n", c.status,
                c.seconds, c.peak_kb / 1024.0);
    if (c.status != 0 || found.size() != 0) ++failures;
    std::filesystem::remove(name);
    std::filesystem::remove(memo_name);
    if (with_index) std::filesystem::remove(index_name);
  }
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(scratch);
  return failures ? 1 : 0;
}
