// Terminal renderer and key decoder figures: the cost and size of typical screen
// updates, against the cost of the full redraw they replace, and decoding speed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/key_decoder.h"
#include "platform/screen_render.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times the renderer on four pairs of frames and then the key decoder on a made-up input stream.
// Screen builds a full 25 by 80 frame, main derives small changes from it, and Measure renders one
// pair many times for the mean time and the output size. The decoder part feeds blocks of bytes
// and takes out the finished events after each.
qv::term::Frame Screen(uint8_t seed) {
  qv::term::Frame f;
  f.rows = 25;
  f.cells.resize(25 * 80);
  // Seeds 0 and 1 give characters one step apart modulo 90, so the two screens differ in every
  // cell while the row colours stay the same.
  for (size_t i = 0; i < f.cells.size(); ++i)
    f.cells[i] = qv::pc::Cell{static_cast<uint8_t>(' ' + (i * 7 + seed) % 90),
                              static_cast<uint8_t>(i / 80 % 2 ? 0x1F : 0x70)};
  return f;
}

struct Figure {
  double us;
  size_t bytes;
};

Figure Measure(const qv::term::Frame& a, const qv::term::Frame& b, int reps) {
  qv::term::RenderOptions opt;
  size_t bytes = 0;
  auto t0 = Clock::now();
  for (int i = 0; i < reps; ++i) bytes = qv::term::Render(a, b, opt).size();
  double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / reps;
  return {us, bytes};
}

}  // namespace

int main() {
  const int reps = 2000;
  qv::term::Frame unknown, a = Screen(0), b = Screen(1);
  qv::term::Frame line = a;
  // Changes 40 cells of row 12, columns 10 to 49.
  for (int c = 10; c < 50; ++c) line.cells[12 * 80 + c].ch = 'x';
  qv::term::Frame cursor = a;
  cursor.cur_col = 40;

  Figure full = Measure(unknown, a, reps);
  Figure all = Measure(a, b, reps);
  Figure one = Measure(a, line, reps);
  Figure cur = Measure(a, cursor, reps);
  std::printf("render full redraw      %8.1f us %6zu bytes\n", full.us, full.bytes);
  std::printf("render every cell new   %8.1f us %6zu bytes  (%.2f of full redraw bytes)\n", all.us,
              all.bytes, double(all.bytes) / full.bytes);
  std::printf("render one line changed %8.1f us %6zu bytes  (%.3f of full redraw bytes)\n", one.us,
              one.bytes, double(one.bytes) / full.bytes);
  std::printf("render cursor move only %8.1f us %6zu bytes\n", cur.us, cur.bytes);

  std::string input;
  for (int i = 0; i < 20000; ++i) input += i % 3 ? "a\xc3\xa9" : "\x1b[1;5D\x1b[<0;10;5M";
  qv::term::KeyDecoder d;
  auto t0 = Clock::now();
  size_t events = 0;
  qv::term::InputEvent ev;
  // The input repeats every 22 bytes, so blocks can end inside a sequence: byte 1024 falls within
  // a mouse report, and the decoder must keep the started part until the next Feed.
  for (size_t off = 0; off < input.size(); off += 512) {
    d.Feed(input.data() + off, std::min<size_t>(512, input.size() - off), 0);
    while (d.Next(ev)) ++events;
  }
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("decode %zu bytes, %zu events: %.1f MB/s\n", input.size(), events,
              input.size() / s / 1e6);
  return 0;
}
