// Editor benchmark: typing into a memo that grows to 1,000 lines with word wrap at 70,
// and reformatting it. Each keystroke goes through the key translation and the redraw
// the key loop does after it (status line, ruler, text area). Prints the time per
// keystroke for every hundred lines of text and the ratio of the last hundred to the
// first: the cost of a keystroke must not grow with the text.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/editor_commands.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/key_bindings.h"
#include "editor/reformat.h"
#include "platform/headless.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace ed = qv::editor;

void Key(uint8_t ch) {
  ed::HandleKey({ch, 0});
  ed::KeepInView();
  ed::DrawStatusLine();
  ed::DrawRuler();
  ed::DrawText();
}

double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int main() {
  qv::headless::Install();
  ed::InitEditorState(true);
  auto& s = ed::Ed();
  s.win.flags = 1;
  ed::ComputeTextArea(s.win, true, true);
  s.opt.ruler = true;
  s.scroll_bars = true;
  s.wrap = true;
  s.wrap_width = 70;
  s.text.SetHeapSize(8u << 20);

  const std::string words[] = {"memo ", "editor ", "keeps ", "typing ", "flat ",
                               "as ",   "the ",    "text ",  "grows ",  "longer "};
  std::printf("typing with word wrap at 70 (each key also redraws the window)\n");
  std::printf("%10s %12s %14s\n", "lines", "keystrokes", "us/keystroke");
  double first = 0, last = 0;
  size_t w = 0;
  for (int target = 100; target <= 1000; target += 100) {
    long keys = 0;
    const auto t0 = Clock::now();
    while (s.text.Count() < target) {
      for (char c : words[w++ % 10]) {
        Key(static_cast<uint8_t>(c));
        ++keys;
      }
      // A paragraph break now and then, as in a real memo.
      if (w % 97 == 0) {
        Key(13);
        ++keys;
      }
    }
    const double per = Micros(Clock::now() - t0) / static_cast<double>(keys);
    if (target == 100) first = per;
    last = per;
    std::printf("%10d %12ld %14.2f\n", target, keys, per);
  }
  std::printf("ratio last/first hundred lines: %.2f\n\n", last / first);

  const std::vector<std::string> full = s.text.Lines();
  // Typing in the middle of a 900-line text: near its top and near its end.
  std::printf("typing 2,000 keys into a 900-line text\n");
  for (int at : {10, 890}) {
    s.text.Assign(std::vector<std::string>(full.begin(), full.begin() + 900));
    s.line = at;
    s.col = 1;
    s.row = 1;
    const auto t0 = Clock::now();
    for (int i = 0; i < 2000; ++i) Key(i % 7 == 6 ? ' ' : 'x');
    std::printf("  at line %4d: %.2f us/keystroke (%d lines after)\n", at,
                Micros(Clock::now() - t0) / 2000, s.text.Count());
  }

  // Reformatting a 600-line text: the whole text to width 50 and back to 70, and one
  // paragraph with Ctrl-B.
  s.text.Assign(std::vector<std::string>(full.begin(), full.begin() + 600));
  for (int width : {50, 70}) {
    const int before = s.text.Count();
    const auto t0 = Clock::now();
    ed::Reformat(width, true);
    std::printf("whole-text reformat to %d: %d -> %d lines in %.0f us\n", width, before,
                s.text.Count(), Micros(Clock::now() - t0));
  }
  s.line = s.text.Count() / 2;
  const auto t0 = Clock::now();
  ed::Reformat(60, false);
  std::printf("paragraph reformat to 60 in the middle: %.0f us\n", Micros(Clock::now() - t0));
  return 0;
}
