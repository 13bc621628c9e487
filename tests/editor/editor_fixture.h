// Fixtures of the editor's tests.
//
// EditorModelTest: the kit reset and headless backend, the editor state filled for a
// colour display and scripted dialogs that record every message and prompt and give
// the scripted answers. Helpers set the text and the cursor and read the text back.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor_dialogs.h"
#include "editor/editor_state.h"
#include "editor/key_bindings.h"
#include "platform/headless.h"
#include "tests/support/kit_test.h"

namespace qv::test {

class ScriptedDialogs : public editor::EditorDialogs {
 public:
  // Prompt answers in order; "\x1b" stands for Esc. With none left a prompt is Esc.
  std::deque<std::string> answers;
  // Answers of button questions in order (Y, N, R, A ... or 27); with none left, 27.
  std::deque<char> buttons;
  std::vector<std::string> messages;  // every message box's text
  std::vector<std::string> prompts;   // every prompt's text
  std::vector<std::string> topics;    // titles of the last help menu
  std::deque<int> topic_choices;      // help menu choices in order; then 0
  int open = 0;                       // no-wait boxes left open
  // Called with every message's text before it is answered.
  std::function<void(const std::string&)> on_message;

  char Message(const std::string& text, const std::string& keys) override {
    messages.push_back(text);
    if (on_message) on_message(text);
    if (keys.rfind("BUTTONS=", 0) == 0) {
      if (buttons.empty()) return 27;
      const char c = buttons.front();
      buttons.pop_front();
      return c;
    }
    if (keys.size() == 1 && (keys[0] == 0 || keys[0] == 1)) ++open;
    return 0;
  }
  void CloseMessage() override {
    if (open > 0) --open;
  }
  bool Prompt(const std::string& prompt, std::string& answer) override {
    prompts.push_back(prompt);
    if (answers.empty() || answers.front() == "\x1b") {
      if (!answers.empty()) answers.pop_front();
      answer.clear();
      return false;
    }
    answer = answers.front();
    answers.pop_front();
    return true;
  }
  std::string PickFile(const std::string& mask) override {
    messages.push_back("PickFile " + mask);
    return {};
  }
  int PickTopic(const std::vector<std::string>& titles, int, int, int, int, uint8_t) override {
    topics = titles;
    if (topic_choices.empty()) return 0;
    const int c = topic_choices.front();
    topic_choices.pop_front();
    return c;
  }
  void DrawBox(int, int, int, int, uint8_t, const std::string&, uint8_t) override {}
  void PrinterSettingsForm(editor::PrintSettings&) override {}
};

class EditorModelTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    editor::InitEditorState(true);
    editor::Ed().dialogs = &dialogs_;
  }
  void TearDown() override {
    editor::ResetEditorState();
    PlatformTest::TearDown();
  }

  static editor::EditorState& S() { return editor::Ed(); }
  // Sets the text and puts the cursor at line, column (view from column 1, row = line
  // when it fits).
  static void SetText(const std::vector<std::string>& lines, int line = 1, int col = 1) {
    S().text.Assign(lines);
    S().line = line;
    S().col = col;
    S().row = std::min(line, S().TextHeight());
    S().first_col = 1;
  }
  static std::vector<std::string> Got() { return S().text.Lines(); }
  // Feeds a key to the editor's key translation as the key loop would.
  static void Key(uint8_t ch, uint8_t scan = 0) { editor::HandleKey({ch, scan}); }
  static void Type(const std::string& text) {
    for (char c : text) Key(static_cast<uint8_t>(c));
  }
  bool SaidMessage(const std::string& text) const {
    for (const auto& m : dialogs_.messages)
      if (m == text) return true;
    return false;
  }

  ScriptedDialogs dialogs_;
};

constexpr uint8_t Ctrl(char letter) {
  return static_cast<uint8_t>(letter - 'A' + 1);
}

}  // namespace qv::test
