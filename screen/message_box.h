// The message box: a framed, centred box of one or more lines that waits for a button,
// a key of a list, any key, or not at all.
//
// Message grammar: ";" separates lines (each cut to 76 characters), "centertext"
// centres them, "timeout=N" closes after N seconds, characters 0-5 are colour codes.
// Keys: "buttons=W1 W2 ..." for buttons; one of the mode characters 0-4; or a list of
// accepted keys ("" accepts any). Settings live in message_box.cpp. A box shown in a
// no-wait mode stays on the window stack until CloseMessage or the next MessageBox.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Mode characters for the keys argument.
constexpr char kMessageNoWait = 0;        // no wait; cursor shape restored
constexpr char kMessageNoWaitHidden = 1;  // no wait; cursor stays hidden
constexpr char kMessageAnyKey = 2;        // " Press any key... " on the bottom line
constexpr char kMessageScroll = 3;        // the notice scrolls
constexpr char kMessageFrameNotice = 4;   // the notice in the frame colour
inline std::string MessageMode(char mode) {
  return std::string(1, mode);
}

// Returns the chosen button's hot key or 27; the key pressed in upper case (an
// extended key as scan + 128, a click in the box as a blank, a timeout as 0); 0 at
// once in the no-wait modes.
uint8_t MessageBox(const std::string& message, const std::string& keys);
void SetMessageBox(int row, int flags, const std::string& title);  // row 255 centres
void SetMessageColors(int frame_fg, int frame_bg, int text_fg, int text_bg);
void SetMessageButtonColors(int focus_fg, int focus_bg, int other_fg, int other_bg);
void SetRaisedButtons(bool on);
void CloseMessage();
int MessagesOpen();

// All settings at once, for a screen that changes them and must put them back.
struct MessageBoxSettings {
  int row = 255;
  int flags = 1;
  std::string title;
  uint8_t frame_color = 0x70, text_color = 0x70, focus_color = 0x0F, other_color = 0x70;
  bool raised = true;
};
MessageBoxSettings GetMessageBoxSettings();
void SetMessageBoxSettings(const MessageBoxSettings& settings);

}  // namespace qv
