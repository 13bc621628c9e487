// Long pastes into a whole editor run: every key arrives, the window is drawn once the
// keys are taken (not after each of them), and the text's own limits speak as they do
// for typing.
#include <gtest/gtest.h>

#include <sstream>

#include "editor/editor_run.h"
#include "platform/headless.h"
#include "tests/editor/editor_fixture.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

// Words of varied length, blanks between them, `length` characters in all.
std::string PasteText(size_t length) {
  static const char* kWords[] = {"pasted", "text", "arrives", "whole", "and", "in", "order"};
  std::string t;
  for (size_t i = 0; t.size() < length; ++i)
    t += std::string(kWords[i % 7]) + "-" + std::to_string(i) + " ";
  t.resize(length);
  return t;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

std::string Joined(const Lines& lines) {
  std::string all;
  for (std::string l : lines) {
    if (!l.empty() && l.back() == editor::kSoftReturn) l.pop_back();
    all += l + " ";
  }
  return all;
}

class EditorPaste : public EditorModelTest {
 protected:
  void SetUp() override {
    EditorModelTest::SetUp();
    S().wrap = true;
    S().wrap_width = 70;
  }
};

TEST_F(EditorPaste, AHundredThousandKeysArriveWholeAndAreDrawnOnce) {
  S().text.SetLineLimit(4000);
  S().text.SetHeapSize(4u << 20);
  const std::string paste = PasteText(100000);
  S().text.Assign({""});
  // The first half, a pause in the input, the second half.
  headless::PushText(paste.substr(0, 50000));
  int presents_at_pause = 0;
  headless::PushAction([&] {
    presents_at_pause = headless::PresentCount();
    // At the pause the window shows the line of the cursor, with the last word typed.
    const std::string shown = headless::TextAt(2, 2 + S().row, 78);
    const std::string last = Words(paste.substr(0, 50000)).back();
    EXPECT_NE(shown.find(last), std::string::npos) << "row shows: " << shown;
    EXPECT_NE(headless::TextAt(2, 2, 78).find("Line " + std::to_string(S().line)),
              std::string::npos);
  });
  headless::PushText(paste.substr(50000));
  headless::PushKey(Ctrl('W'));
  const int before = headless::PresentCount();
  editor::RunEditor("");
  EXPECT_EQ(S().status, editor::kStore);
  EXPECT_GT(S().text.Count(), 1024);
  EXPECT_TRUE(Words(Joined(S().text.Lines())) == Words(paste)) << "the text is not the paste";
  // The screen is shown when the input pauses, not for every key: the first key, the
  // pause and the last key (each run of keys is taken before anything is shown).
  EXPECT_LE(presents_at_pause - before, 2);
  EXPECT_LE(headless::PresentCount() - presents_at_pause, 3);
}

TEST_F(EditorPaste, TheLineLimitSpeaksAsForTyping) {
  // The default limit of 1,024 lines: the paste fills them, then the document-full
  // message comes for each further line and typing on the last line stops at its
  // end with the two tones; the run still ends with the key after the paste.
  const std::string paste = PasteText(100000);
  headless::PushText(paste);
  headless::PushKey(Ctrl('W'));
  editor::RunEditor("");
  EXPECT_EQ(S().status, editor::kStore);
  EXPECT_EQ(S().text.Count(), 1024);
  EXPECT_TRUE(SaidMessage("Document can contain up to 1024 lines."));
  EXPECT_GT(headless::BeepCount(), 0);
  const Lines got = S().text.Lines();
  // Everything before the last line is the paste's beginning, word for word.
  const auto words = Words(Joined(Lines(got.begin(), got.end() - 1)));
  const auto want = Words(paste);
  ASSERT_LT(words.size(), want.size());
  EXPECT_TRUE(std::equal(words.begin(), words.end(), want.begin()));
}

TEST_F(EditorPaste, AKeyProcedureFindsTheWindowDrawn) {
  // A key procedure in the middle of typed-ahead keys shows itself over a window that
  // holds every key before it.
  std::string seen;
  S().key_procedure = [&](uint8_t) {
    seen = headless::TextAt(S().win.text_left, S().win.text_top, 6);
    return 1;
  };
  headless::PushText("abc");
  headless::PushExtended(63);  // F5
  headless::PushText("def");
  headless::PushKey(Ctrl('W'));
  editor::RunEditor("");
  EXPECT_EQ(seen, "abc   ");
  EXPECT_EQ(S().text.Line(1), "abcdef");
}

}  // namespace
}  // namespace qv::test
