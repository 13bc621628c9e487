// The editor's dialogs on the screen kit and the forms: MessageBox, the one-line
// prompt built from SayGet and ReadGets on its own GET level, PickFile, the help menu's
// PickList, DrawBox and the printer settings form. Installed by InitEditor.
#pragma once

#include "editor/editor_dialogs.h"
#include "screen/message_box.h"
#include "screen/pick_list.h"

namespace qv::editor {

class ScreenDialogs : public EditorDialogs {
 public:
  char Message(const std::string& text, const std::string& keys) override;
  void CloseMessage() override;
  bool Prompt(const std::string& prompt, std::string& answer) override;
  std::string PickFile(const std::string& mask) override;
  int PickTopic(const std::vector<std::string>& titles, int x1, int y1, int x2, int y2,
                uint8_t attr) override;
  void DrawBox(int x1, int y1, int x2, int y2, uint8_t flags, const std::string& title,
               uint8_t frame_attr) override;
  void PrinterSettingsForm(PrintSettings& settings) override;
  void BeginRun() override;
  void EndRun() override;

 private:
  bool zero_based_ = false;
  // The caller's settings, put back when the run ends.
  MessageBoxSettings message_;
  PickListSettings pick_;
};

}  // namespace qv::editor
