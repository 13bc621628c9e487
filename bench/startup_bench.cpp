// Start-up time of the catalogue (the subsystem initialisations and start-up steps 1-18
// up to the main menu) on the headless backend:
//   - the sample catalogue with its seven indexes present, and without them (built),
//   - a generated catalogue of 100,000 titles, with and without its indexes.
//   startup_bench [titles]
// Needs tools/make-sample.sh and quilvara-tool; the build directory is taken from
// QV_BUILD_DIR or from where this program lies (<build>/bench/startup_bench). Runs in a
// scratch directory of its own.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/catalogue_records.h"
#include "app/catalogue_state.h"
#include "app/startup.h"
#include "bench/bench_support.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/kit_reset.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace fs = std::filesystem;

namespace {

const char* const kIndexes[] = {"CATEGORY.IND", "PRGLIB.IND", "CATSORT.IND", "VENDOR.IND",
                                "DISKID.IND",   "TPUB.IND",   "PUBLISH.IND"};

void Fresh() {
  qv::KitReset();
  qv::headless::Install();
  qv::InitSubsystems();
}

void RemoveIndexes() {
  for (const char* f : kIndexes) fs::remove(f);
}

// Median of three start-ups, in seconds; `without_indexes` deletes them before each.
double TimeStartUp(bool without_indexes) {
  std::vector<double> t;
  for (int run = 0; run < 3; ++run) {
    if (without_indexes) RemoveIndexes();
    Fresh();
    auto a = std::chrono::steady_clock::now();
    qv::StartUp("");
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
    qv::KitReset();  // closes tables and indexes
  }
  std::sort(t.begin(), t.end());
  return t[1];
}

void Run(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    std::exit(1);
  }
}

// Replaces PRGLIB.DBF (and its memo file) by one of n generated titles.
void GenerateTitles(const std::string& tool, const std::string& spec, int n) {
  fs::remove("PRGLIB.DBF");
  fs::remove("PRGLIB.DBT");
  Run(tool + " create PRGLIB.DBF \"$(cat " + spec + ")\" >/dev/null");
  Fresh();
  qv::Select(qv::kTitleArea);
  qv::USE("PRGLIB", &qv::Catalogue().title, qv::kTitleRecordSize);
  const char* words[] = {"Ledger", "Writer", "Calc", "Draw", "Term", "Base", "Quiz", "Disk"};
  const char* codes[] = {"AC", "CM", "DB", "WP", "GA", "UT"};
  qv::TitleRecord& t = qv::Catalogue().title;
  for (int i = 0; i < n; ++i) {
    qv::ClearRecord();
    unsigned h = static_cast<unsigned>(i) * 2654435761u;
    t.title.Set(std::string(words[h % 8]) + " " + std::to_string(h % 100000));
    t.code.Set(codes[h % 6]);
    t.version.Set(std::to_string(1 + h % 9) + ".0");
    t.disk_id.Set("D" + std::to_string(i % 100000));
    t.vendor.Set(std::string("Vendor ") + std::to_string(h % 997));
    t.publisher.Set(std::string("Publisher ") + std::to_string(h % 331));
    t.cost = (h % 50000) / 100.0;
    t.qty = 1;
    qv::Append();
  }
  qv::KitReset();
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  const qv::bench::ProjectDirs dirs = qv::bench::FindProjectDirs(argv[0]);
  const std::string& build = dirs.build;
  const std::string& source = dirs.source;
  std::string tool = build + "/bin/quilvara-tool";
  const fs::path scratch = qv::bench::SampleCatalogueScratch(dirs, "qv-startup-bench");
  qv::UseThrowingTerminator();

  double sample_built = TimeStartUp(true);
  double sample_open = TimeStartUp(false);
  std::printf("start-up on the sample catalogue:\n");
  std::printf("  indexes present: %8.2f ms\n", sample_open * 1e3);
  std::printf("  indexes built:   %8.2f ms (%.1fx)\n", sample_built * 1e3,
              sample_built / std::max(sample_open, 1e-9));

  GenerateTitles(tool, source + "/data/PRGLIB.spec", n);
  double big_built = TimeStartUp(true);
  double big_open = TimeStartUp(false);
  std::printf("start-up on a catalogue of %d titles:\n", n);
  std::printf("  indexes present: %8.2f ms\n", big_open * 1e3);
  std::printf("  indexes built:   %8.2f ms (%.2f us a title for the five title indexes)\n",
              big_built * 1e3, big_built * 1e6 / n);

  qv::RunExitProcs();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(scratch);
  return 0;
}
