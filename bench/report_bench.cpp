// The "Library by Title" report of a 100,000-title catalogue to a file, against a
// plain loop that reads the same records and writes the same number of bytes.
//   report_bench [titles]   (run from a scratch directory; needs build/bin/quilvara-tool)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/catalogue_state.h"
#include "app/key_makers.h"
#include "app/startup.h"
#include "index/index_build.h"
#include "index/index_sets.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "report/report_engine.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// Has the shell run the tool: "$(cat spec)" hands the whole spec file over as one argument, and
// the table lands in the current directory. It then fills the table with n records through the
// engine's own Append. The titles depend only on i, so two runs with the same n hold the same
// data.
void MakeCatalogue(const std::string& tool, const std::string& spec, int n) {
  std::string cmd = tool + " create PRGLIB.DBF \"$(cat " + spec + ")\" >/dev/null";
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "cannot create PRGLIB.DBF with %s\n", tool.c_str());
    std::exit(1);
  }
  qv::Select(2);
  qv::USE("PRGLIB", &qv::Catalogue().title, sizeof qv::Catalogue().title);
  const char* words[] = {"Ledger", "Writer", "Calc", "Draw", "Term", "Base", "Quiz", "Disk"};
  for (int i = 0; i < n; ++i) {
    qv::ClearRecord();
    // Unsigned multiplication wraps at 32 bits and scatters consecutive i, so titles are not
    // appended in sorted order. For i = 1, h is 2654435761, giving "Writer 35761" (h % 8 = 1) and
    // a cost of 357.61; i = 2 wraps to 1013904226, giving "Calc 4226" and 42.26.
    unsigned h = static_cast<unsigned>(i) * 2654435761u;
    std::string title = std::string(words[h % 8]) + " " + std::to_string(h % 100000);
    qv::SetSlotText(static_cast<uint8_t*>(qv::FieldAddress(1)), 25, title);
    qv::SetSlotText(static_cast<uint8_t*>(qv::FieldAddress(3)), 30,
                    "A description long enough to wrap in its column");
    qv::SetSlotText(static_cast<uint8_t*>(qv::FieldAddress(4)), 2, "AC");
    qv::SetSlotText(static_cast<uint8_t*>(qv::FieldAddress(5)), 5, "1.0");
    const double cost = (h % 50000) / 100.0;
    // The number goes in as its raw bytes; memcpy asks nothing of the field's alignment.
    std::memcpy(qv::FieldAddress(10), &cost, sizeof cost);
    qv::Append();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  const char* src = std::getenv("QV_SOURCE_DIR");
  std::string root = src ? src : "..";
  // QV_TOOL overrides the path built from root; without QV_SOURCE_DIR, root is "..", taken from
  // the directory the benchmark runs in.
  std::string tool = std::string(std::getenv("QV_TOOL") ? std::getenv("QV_TOOL")
                                                        : (root + "/build/bin/quilvara-tool"));
  qv::headless::Install();
  qv::InitSubsystems();
  qv::FatalErrorsOff();
  MakeCatalogue(tool, root + "/data/PRGLIB.spec", n);
  qv::Index_On(qv::TitleKeyMaker, "PRGLIB.IND");
  if (std::system(("cp " + root + "/data/dist/PRGLIB.RPT .").c_str()) != 0) {
    std::fprintf(stderr, "report_bench: cannot copy PRGLIB.RPT\n");
    return 1;
  }

  std::vector<double> ours, plain;
  size_t bytes = 0;
  for (int run = 0; run < 3; ++run) {
    // Each run starts from the same record, and the move there stays outside the timing.
    qv::GoTop();
    auto t = std::chrono::steady_clock::now();
    qv::ReportForm("PRGLIB TO FILE OUT.TXT");
    ours.push_back(Seconds(t));
    if (qv::ErrorCode() != 0) {
      std::fprintf(stderr, "report failed: %s\n", qv::ErrorText().c_str());
      return 1;
    }
    FILE* f = std::fopen("OUT.TXT", "rb");
    std::fseek(f, 0, SEEK_END);
    // The report's size sets how much the plain loop must write.
    bytes = static_cast<size_t>(std::ftell(f));
    std::fclose(f);

    // The plain loop: the same records read in 64 KiB pieces, the same bytes written.
    t = std::chrono::steady_clock::now();
    int in = ::open("PRGLIB.DBF", O_RDONLY);
    int out = ::open("PLAIN.TXT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buf(65536);
    size_t left = bytes;
    ssize_t got;
    while ((got = ::read(in, buf.data(), buf.size())) > 0) {
      // Once left reaches 0, reading goes on to the end of the table without writing. With 100,000
      // bytes to write, full reads give writes of 65,536 and 34,464, then none.
      size_t w = std::min(left, static_cast<size_t>(got));
      if (w && ::write(out, buf.data(), w) != static_cast<ssize_t>(w)) return 1;
      left -= w;
    }
    // A report larger than the table still needs bytes: the buffer's contents are written again
    // until the sizes match.
    while (left > 0) {
      size_t w = std::min(left, buf.size());
      if (::write(out, buf.data(), w) != static_cast<ssize_t>(w)) return 1;
      left -= w;
    }
    ::close(in);
    ::close(out);
    plain.push_back(Seconds(t));
  }
  // After sorting three times, element 1 is the median, so one slow run does not count.
  std::sort(ours.begin(), ours.end());
  std::sort(plain.begin(), plain.end());
  std::printf("report PRGLIB of %d titles to a file: %zu bytes\n", n, bytes);
  std::printf("  ReportForm (median of 3): %.3f s (%.2f us a record)\n", ours[1],
              ours[1] * 1e6 / n);
  std::printf("  plain read + write loop:  %.3f s\n", plain[1]);
  // The floor of 1e-9 keeps the division from having a zero divisor.
  std::printf("  ratio: %.1fx\n", ours[1] / std::max(plain[1], 1e-9));
  qv::RunExitProcs();
  return 0;
}
