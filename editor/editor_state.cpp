/*
 * Holds the single editor state and fills it for a program run. Other code reaches it through Ed()
 * and asks the user through Dialogs(). InitEditorState resets the whole state first, so dialogs
 * must be installed after it.
 */
#include "editor/editor_state.h"

namespace qv::editor {

EditorState& Ed() {
  static EditorState state;
  return state;
}

namespace {
// Answers every question with Esc: used only before InitEditor installed real dialogs.
class SilentDialogs : public EditorDialogs {
 public:
  char Message(const std::string&, const std::string&) override { return 27; }
  void CloseMessage() override {}
  bool Prompt(const std::string&, std::string& answer) override {
    answer.clear();
    return false;
  }
  std::string PickFile(const std::string&) override { return {}; }
  int PickTopic(const std::vector<std::string>&, int, int, int, int, uint8_t) override { return 0; }
  void DrawBox(int, int, int, int, uint8_t, const std::string&, uint8_t) override {}
  void PrinterSettingsForm(PrintSettings&) override {}
};
}  // namespace

// The pointer is looked up on each call, so newly installed dialogs take effect at once.
EditorDialogs& Dialogs() {
  static SilentDialogs silent;
  return Ed().dialogs ? *Ed().dialogs : silent;
}

std::string LineLimitMessage() {
  return "Document can contain up to " + std::to_string(Ed().text.LineLimit()) + " lines.";
}

}  // namespace qv::editor

#include "editor/editor_run.h"
#include "editor/key_bindings.h"
#include "platform/dos_dir.h"

namespace qv::editor {

// Assigning a fresh state also destroys own_dialogs and clears the dialogs pointer, after which
// Dialogs() falls back to the silent ones.
void ResetEditorState() {
  Ed() = EditorState{};
}

void InitEditorState(bool color) {
  ResetEditorState();
  auto& s = Ed();
  BuildKeyTables();
  // Colour set: colour display / monochrome, foreground on background.
  static constexpr uint8_t kColor[11][2] = {{7, 0},  {14, 0}, {7, 0},  {15, 2}, {15, 2}, {15, 2},
                                            {15, 2}, {0, 3},  {14, 0}, {15, 2}, {0, 2}};
  static constexpr uint8_t kMono[11][2] = {{7, 0}, {15, 0}, {0, 7},  {7, 0},  {7, 0}, {15, 7},
                                           {0, 7}, {0, 7},  {15, 0}, {15, 7}, {0, 7}};
  // Starts at 1 to match the Pair numbers; row 0 of the tables is not copied.
  for (int i = 1; i <= 10; ++i) {
    const auto& p = color ? kColor[i] : kMono[i];
    s.colors[i] = {p[0], p[1]};
  }
  SetMemoWindow(1, 1, 80, pc::ScreenRows(), 1, "");
  std::string dir;
  dos::CurrentDirectory(dir);
  if (dir.size() > 3) dir += '\\';
  s.default_dir = dir;
  s.ruler = RulerText();
  s.initialised = true;
}

}  // namespace qv::editor
