// Long runs of random keys over small texts: whatever is typed, the text keeps its
// limits and the cursor and the block stay inside it.
#include <gtest/gtest.h>

#include <random>

#include "editor/editor_commands.h"
#include "editor/editor_view.h"
#include "editor/text_edits.h"
#include "tests/editor/editor_fixture.h"

namespace qv::test {
namespace {

class RandomKeys : public EditorModelTest {
 protected:
  static void CheckInvariants(int step) {
    auto& s = S();
    ASSERT_GE(s.text.Count(), 1) << step;
    ASSERT_LE(s.text.Count(), s.text.LineLimit()) << step;
    for (int n = 1; n <= s.text.Count(); ++n)
      ASSERT_LE(s.text.Line(n).size(), 255u) << step << " line " << n;
    ASSERT_GE(s.line, 1) << step;
    ASSERT_LE(s.line, s.text.Count()) << step;
    ASSERT_GE(s.col, 1) << step;
    ASSERT_LE(s.col, 255) << step;
    ASSERT_GE(s.row, 1) << step;
    ASSERT_LE(s.row, s.line) << step;
    ASSERT_LE(s.col - s.first_col, s.TextWidth()) << step;
    if (s.block.marked) {
      ASSERT_LE(s.block.end.line, s.text.Count()) << step;
      ASSERT_GE(s.block.begin.line, 1) << step;
    }
  }
};

TEST_F(RandomKeys, TextAndCursorStayInTheirLimits) {
  std::mt19937 rng(20261220);
  const uint8_t controls[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 18, 19, 20, 22, 24, 25};
  const uint8_t prefixes[] = {11, 15, 17};
  const uint8_t letters[] = {'B', 'K', 'H', 'C', 'V', 'Y', 'R', 'W', 'N', 'F', 'A', 'Q'};
  const uint8_t scans[] = {71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 115, 116, 118, 132, 65, 66, 91};
  for (int round = 0; round < 20; ++round) {
    S().text.SetLineLimit(20 + round);
    SetText({"The quick brown fox", "  jumps over", "", "the lazy dog"}, 1, 1);
    S().wrap = round % 2 == 0;
    S().wrap_width = 8 + round;
    S().insert = true;
    S().block = {};
    for (int step = 0; step < 2000; ++step) {
      const int kind = static_cast<int>(rng() % 10);
      if (kind < 5) {
        Key(static_cast<uint8_t>(" abcdefghij"[rng() % 11]));
      } else if (kind < 7) {
        Key(controls[rng() % std::size(controls)]);
      } else if (kind < 8) {
        // A prefix with a letter, and answers for its prompts: a find text, a number or a
        // replacement, options that never wait for a key.
        dialogs_.answers = {std::string(1, "aeo"[rng() % 3]), std::to_string(rng() % 30), "GN"};
        headless::PushKey(letters[rng() % std::size(letters)]);
        Key(prefixes[rng() % std::size(prefixes)]);
      } else {
        Key(0, scans[rng() % std::size(scans)]);
      }
      if (S().end) S().end = false;
      editor::KeepInView();
      editor::DrawStatusLine();
      editor::DrawText();
      CheckInvariants(round * 10000 + step);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace qv::test
