// Screen kit figures on the terminal renderer: a full-screen redraw made with the kit
// (80 x 25 WriteAt calls plus a framed box with shadow), as bytes sent to the terminal
// and as time against writing the same bytes to /dev/null; and a screen that did not
// change, which must cost no terminal output.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/screen_render.h"
#include "screen/screen_init.h"
#include "screen/screen_output.h"
#include "table/table_init.h"

namespace {

using namespace qv;
using bench::Clock;
using bench::ScreenFrame;
using bench::SecondsSince;

// One full redraw: every row rewritten with text that differs from the last frame, in
// alternating colours, and a box with a shadow and a title over it.
void Redraw(int frame) {
  for (int row = 1; row <= 25; ++row) {
    std::string text(80, ' ');
    for (int c = 0; c < 80; ++c) text[c] = static_cast<char>(' ' + (c * 7 + row + frame) % 90);
    SetColors(row % 2 ? 15 : 0, row % 2 ? 1 : 7, 0, 7);
    WriteAt(1, row, text);
  }
  SetColors(15, 1, 0, 7);
  DrawBox(10 + frame % 5, 5, 60 + frame % 5, 18, kFrameDouble | kBoxShadow, " Title ");
}

}  // namespace

int main() {
  headless::Install();
  InitTableKit();
  InitScreen();
  const int frames = 2000;
  const term::RenderOptions opt;
  int devnull = open("/dev/null", O_WRONLY);
  if (devnull < 0) return 1;

  // Kit writes + render + write, frame after frame.
  term::Frame prev = ScreenFrame();
  std::string all;  // every frame's bytes, for the plain-write comparison
  size_t total = 0, largest = 0;
  auto t0 = Clock::now();
  for (int i = 0; i < frames; ++i) {
    Redraw(i);
    term::Frame next = ScreenFrame();
    std::string bytes = term::Render(prev, next, opt);
    if (write(devnull, bytes.data(), bytes.size()) < 0) return 1;
    total += bytes.size();
    largest = std::max(largest, bytes.size());
    if (i < 200) all += bytes;
    prev = std::move(next);
  }
  double kit = SecondsSince(t0);

  // The same amount of bytes written to /dev/null in frame-sized writes.
  size_t per_frame = total / frames;
  t0 = Clock::now();
  for (int i = 0; i < frames; ++i) {
    size_t at = (i % 200) * per_frame % (all.size() - per_frame);
    if (write(devnull, all.data() + at, per_frame) < 0) return 1;
  }
  double plain = SecondsSince(t0);

  // Kit writes alone, without rendering.
  t0 = Clock::now();
  for (int i = 0; i < frames; ++i) Redraw(i);
  double writes_only = SecondsSince(t0);

  // An unchanged screen: the same frame again, and the same text rewritten.
  term::Frame same = ScreenFrame();
  size_t unchanged = term::Render(same, same, opt).size();
  Redraw(frames - 1);
  size_t rewritten = term::Render(same, ScreenFrame(), opt).size();
  close(devnull);

  std::printf("screen_bench: full-screen redraw (80x25 WriteAt + shadowed box), %d frames\n",
              frames);
  std::printf("  bytes per frame to the terminal   %zu average, %zu largest\n", per_frame, largest);
  std::printf("  kit writes + render + write       %.2f us per frame\n", kit / frames * 1e6);
  std::printf("    of which kit writes alone       %.2f us per frame\n",
              writes_only / frames * 1e6);
  std::printf("  same bytes written to /dev/null   %.2f us per frame\n", plain / frames * 1e6);
  std::printf("  ratio kit+render / plain write    %.1fx\n", plain > 0 ? kit / plain : 0.0);
  std::printf("  unchanged screen                  %zu bytes\n", unchanged);
  std::printf("  same text written again           %zu bytes\n", rewritten);
  return unchanged == 0 && rewritten == 0 ? 0 : 1;
}
