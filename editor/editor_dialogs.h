// What the editor asks of the screen kit: message boxes, the one-line prompt, the file
// list, the help menu's pick list, framed boxes and the printer settings form.
//
// The editor reaches these only through the EditorDialogs installed in its state, so
// its commands can be driven by a scripted stand-in in tests and by the screen kit in
// the program (ScreenDialogs, installed by InitEditor). Failures are answers: an empty
// prompt answer, an empty file name, 0 from a list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::editor {

struct PrintSettings {
  char port = '1';
  int16_t top_margin = 6;
  int16_t left_margin = 10;
  int16_t lines_per_page = 54;
};

class EditorDialogs {
 public:
  virtual ~EditorDialogs() = default;
  // A message box: keys is a mode character ("\x00" to "\x04"), a key list or
  // "BUTTONS=...". Returns the answer character (27 for Esc).
  virtual char Message(const std::string& text, const std::string& keys) = 0;
  // Closes the newest box a no-wait message left open.
  virtual void CloseMessage() = 0;
  // The one-line prompt box. The answer comes in with its current value and goes out
  // edited; false (and an empty answer) after Esc. An answer of up to 79 characters
  // scrolls in the field and comes back whole when it is not edited.
  virtual bool Prompt(const std::string& prompt, std::string& answer) = 0;
  // The file list for a mask; the chosen full name, or "".
  virtual std::string PickFile(const std::string& mask) = 0;
  // The help menu: a pick list of the titles; the chosen index from 1, or 0 for Esc.
  virtual int PickTopic(const std::vector<std::string>& titles, int x1, int y1, int x2, int y2,
                        uint8_t attr) = 0;
  virtual void DrawBox(int x1, int y1, int x2, int y2, uint8_t flags, const std::string& title,
                       uint8_t frame_attr) = 0;
  // The printer settings form; edits the settings in place.
  virtual void PrinterSettingsForm(PrintSettings& settings) = 0;
  // Around a run: the kit settings the editor changes for its dialogs (the message box
  // on the middle row, the pick list, their colours, the coordinate mode) are set and
  // put back.
  virtual void BeginRun() {}
  virtual void EndRun() {}
};

}  // namespace qv::editor
