// Browse figures: PgDn through a table of 1,000,000 records with an index open, screen
// after screen to the end. Reports the time per screenful (the browse's own work, and
// the terminal renderer's on top), the bytes the terminal receives per screenful (the
// pure renderer between consecutive frames), and the resident memory at the start, in
// the middle and at the end of the walk, which should stay flat.
//
// usage: browse_bench [records]   (default 1000000; the table and index are built in a
// temporary directory that is removed afterwards)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "browse/browse.h"
#include "forms/forms_init.h"
#include "index/index_build.h"
#include "index/index_init.h"
#include "index/index_sets.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/screen_render.h"
#include "screen/screen_init.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/table_init.h"
#include "table/work_areas.h"

namespace {

using namespace qv;
using bench::Clock;
using bench::ScreenFrame;
using bench::SecondsSince;

constexpr uint8_t kPgDn = 0x51;

long ResidentKiB() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// BIG.DBF: NAME C(20) (a scrambled name, so key order differs from record order),
// CITY C(15), QTY N(6).
void WriteTable(const std::string& path, int32_t records) {
  const std::string h = bench::TableHeader({{"NAME", 'C', 20}, {"CITY", 'C', 15}, {"QTY", 'N', 6}},
                                           static_cast<uint32_t>(records));
  std::ofstream out(path, std::ios::binary);
  out << h;
  static const char* cities[] = {"Leeds", "York", "Hull", "Derby", "Bath", "Ely", "Ripon"};
  std::string rec;
  for (int32_t i = 1; i <= records; ++i) {
    const uint32_t scrambled = static_cast<uint32_t>(i) * 2654435761u;
    char name[32];
    std::snprintf(name, sizeof name, "N%010u%09d", scrambled, i);
    char qty[16];
    std::snprintf(qty, sizeof qty, "%6d", i % 100000);
    rec.assign(" ");
    rec.append(name, 20);
    std::string city = cities[i % 7];
    city.resize(15, ' ');
    rec += city;
    rec.append(qty, 6);
    out << rec;
  }
  out << '\x1A';
}

std::string NameKey() {
  WorkArea* a = CurrentArea();
  if (a == nullptr) return std::string();
  std::string v = SlotText(a->buffer + NativeOffset(a->table, 1), 20);
  v.resize(20, ' ');
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qv-browse-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);

  headless::Install();
  InitTableKit();
  InitScreen();
  InitForms();
  InitIndex();
  InitBrowse();

  auto t0 = Clock::now();
  WriteTable("BIG.DBF", records);
  USE("BIG");
  std::printf("table of %d records written and opened in %.2f s\n", records, SecondsSince(t0));
  t0 = Clock::now();
  Index_On(NameKey, "BIG.IND");
  Set_Index_To(NameKey, "BIG.IND", 1);
  GoTop();
  std::printf("index built and opened in %.2f s\n", SecondsSince(t0));

  const term::RenderOptions opt;
  term::Frame prev;  // unknown: the first frame is a full redraw
  long screens = 0, bytes = 0, first_bytes = 0, max_bytes = 0;
  double render_s = 0;
  std::vector<long> rss;
  const long rss_start = ResidentKiB();
  std::string last_top, top;
  const long expected = records / 18 + 2;

  headless::WhenWaiting([&]() -> bool {
    auto r0 = Clock::now();
    term::Frame next = ScreenFrame();
    const long n = static_cast<long>(term::Render(prev, next, opt).size());
    render_s += SecondsSince(r0);
    if (screens == 0)
      first_bytes = n;
    else {
      bytes += n;
      if (n > max_bytes) max_bytes = n;
    }
    prev = std::move(next);
    top = headless::TextAt(2, 4, 20);
    if (screens == expected / 2) rss.push_back(ResidentKiB());
    if (screens > 0 && top == last_top) {
      headless::PushKey(27);
      return true;
    }
    last_top = top;
    ++screens;
    headless::PushExtended(kPgDn);
    return false;
  });

  t0 = Clock::now();
  BROWSE("");
  const double total = SecondsSince(t0);
  const long rss_end = ResidentKiB();
  const long moves = screens - 1;  // the last PgDn found the bottom row empty
  std::printf("PgDn screenfuls: %ld (the last top row: %s)\n", moves, top.c_str());
  std::printf("time per screenful: %.1f us browse + %.1f us render (%.2f s in all)\n",
              (total - render_s) / static_cast<double>(screens) * 1e6,
              render_s / static_cast<double>(screens) * 1e6, total);
  std::printf("terminal bytes: first frame %ld, then %.0f per screenful on average, %ld at most\n",
              first_bytes, static_cast<double>(bytes) / static_cast<double>(screens), max_bytes);
  std::printf("resident memory KiB: start %ld, middle %ld, end %ld\n", rss_start,
              rss.empty() ? 0 : rss[0], rss_end);
  std::printf("ratio full redraw / per-screenful bytes: %.2f\n",
              static_cast<double>(first_bytes) /
                  (static_cast<double>(bytes) / static_cast<double>(screens)));

  CloseDatabases();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
