// The catalogue at its size: a Limit that no title matches (a filter walk over every
// title in key order down to the end position), Bottom, and FIND of a missing title, on
// a generated catalogue of n titles (default 999,998, the most whose end position still
// has a six-digit record number in every engine version).
//   catalogue_limit_bench [titles]
// Needs tools/make-sample.sh and quilvara-tool like startup_bench. PRGLIB.DBF is written
// in one piece; start-up then builds the indexes (timed as well). Runs in a scratch
// directory of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/catalogue_state.h"
#include "app/key_makers.h"
#include "app/record_screen.h"
#include "app/startup.h"
#include "bench/bench_support.h"
#include "index/index_sets.h"
#include "index/key_lookup.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/kit_reset.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace fs = std::filesystem;

namespace {

using qv::bench::Seconds;

std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// PRGLIB.DBF with n generated titles (no memo text), written directly.
void WriteTitles(int n) {
  std::string b = qv::bench::TableHeader({{"TITLE", 'C', 25},
                                          {"DISK_ID", 'C', 6},
                                          {"DESCRIPTIO", 'C', 30},
                                          {"CODE", 'C', 2},
                                          {"VERSION", 'C', 5},
                                          {"DATE_PURCH", 'D', 8},
                                          {"DATE_RCVD", 'D', 8},
                                          {"SUPPORT", 'C', 10},
                                          {"QTY", 'N', 3},
                                          {"COST", 'N', 9, 2},
                                          {"SERIAL_NO", 'C', 20},
                                          {"NEW_OR_UPG", 'C', 1},
                                          {"DISK_SIZE", 'C', 5},
                                          {"VENDOR", 'C', 30},
                                          {"TYPE", 'C', 1},
                                          {"COPY_PROT", 'C', 3},
                                          {"PUBLISHER", 'C', 30},
                                          {"COMMENTS", 'M', 10}},
                                         static_cast<uint32_t>(n));
  b[0] = static_cast<char>(0x83);
  const char* words[] = {"Ledger", "Writer", "Calc", "Draw", "Term", "Base", "Quiz", "Disk"};
  const char* codes[] = {"AC", "CM", "DB", "WP", "GA", "UT"};
  std::string r;
  for (int i = 0; i < n; ++i) {
    unsigned h = static_cast<unsigned>(i) * 2654435761u;
    r = " ";
    r += Pad(std::string(words[h % 8]) + " " + std::to_string(h % 100000), 25);
    r += Pad("D" + std::to_string(i % 100000), 6);
    r += Pad("", 30);
    r += codes[h % 6];
    r += Pad(std::to_string(1 + h % 9) + ".0", 5);
    r += Pad("", 16 + 10);
    r += "  1";
    char cost[16];
    std::snprintf(cost, sizeof cost, "%9.2f", (h % 50000) / 100.0);
    r += cost;
    r += Pad("", 20 + 1 + 5);
    r += Pad("Vendor " + std::to_string(h % 997), 30);
    r += Pad("", 1 + 3);
    r += Pad("Publisher " + std::to_string(h % 331), 30);
    r += Pad("", 10);
    b += r;
  }
  b.push_back(0x1A);
  FILE* f = std::fopen("PRGLIB.DBF", "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 999998;
  const qv::bench::ProjectDirs dirs = qv::bench::FindProjectDirs(argv[0]);
  const fs::path scratch = qv::bench::SampleCatalogueScratch(dirs, "qv-limit-bench");
  qv::UseThrowingTerminator();
  for (const char* f : {"PRGLIB.IND", "CATSORT.IND", "VENDOR.IND", "DISKID.IND", "TPUB.IND"})
    fs::remove(f);
  WriteTitles(n);

  qv::KitReset();
  qv::headless::Install();
  qv::InitSubsystems();
  const double start = Seconds([] { qv::StartUp(""); });
  qv::Select(qv::kTitleArea);
  qv::SET_ORDER_TO(qv::kByTitle);
  qv::Catalogue().filter_text = "NO TITLE LIKE THIS";
  bool at_end = false;
  const double limit = Seconds([&] {
    qv::Set_Filter_To(qv::LimitFilter);
    qv::GoTop();
    at_end = qv::dEOF();
    qv::Set_Filter_To(nullptr);
  });
  // The same walk with a filter that tests nothing, and then without the relation to
  // the categories as well: what the walk in key order itself costs.
  const double walk = Seconds([] {
    qv::Set_Filter_To([] { return false; });
    qv::GoTop();
    qv::Set_Filter_To(nullptr);
  });
  qv::Set_Relation_To(nullptr);
  const double bare = Seconds([] {
    qv::Set_Filter_To([] { return false; });
    qv::GoTop();
    qv::Set_Filter_To(nullptr);
  });
  qv::Set_Relation_To(qv::TitleCategoryRelation);
  const double bottom = Seconds([] {
    for (int i = 0; i < 1000; ++i) qv::GoBottom();
  });
  const double finds = Seconds([] {
    for (int i = 0; i < 10000; ++i) qv::FIND("WRITER " + std::to_string(i * 7919 % 100000) + "Q");
  });
  const double skips = Seconds([] {
    qv::GoTop();
    for (int i = 0; i < 100000 && !qv::dEOF(); ++i) qv::SKIP(1);
  });
  std::printf("catalogue of %d titles (indexes built at start-up)\n", n);
  std::printf("  start-up, five title indexes built %8.3f s\n", start);
  std::printf("  Limit matching no title            %8.3f s   (aim < 1 s; ended at the end: %s)\n",
              limit, at_end ? "yes" : "no");
  std::printf("  the walk, filter testing nothing  %8.3f s\n", walk);
  std::printf("  the walk, no relation either       %8.3f s\n", bare);
  std::printf("  1,000 GoBottom                     %8.3f s\n", bottom);
  std::printf("  10,000 FINDs of missing titles     %8.3f s\n", finds);
  std::printf("  100,000 SKIPs in title order       %8.3f s\n", skips);
  qv::KitReset();
  qv::RunExitProcs();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(scratch);
  return 0;
}
