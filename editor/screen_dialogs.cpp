#include "editor/screen_dialogs.h"

#include <algorithm>
#include <cstring>

#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "forms/get_table.h"
#include "forms/get_types.h"
#include "forms/read_gets.h"
#include "forms/say_get.h"
#include "platform/console.h"
#include "platform/pc.h"
#include "screen/message_box.h"
#include "screen/pick_list.h"
#include "screen/screen_output.h"
#include "table/escape.h"

namespace qv::editor {

namespace {

const ColorPair& P(int pair) {
  return Ed().colors[pair];
}

// The longest answer a prompt's caller keeps (names, directories, find texts).
constexpr int kLongestAnswer = 79;

// A length-prefixed text variable for a GET.
struct TextVar {
  uint8_t buf[256] = {};
  explicit TextVar(const std::string& s) {
    const size_t n = std::min<size_t>(s.size(), 255);
    buf[0] = static_cast<uint8_t>(n);
    std::memcpy(buf + 1, s.data(), n);
  }
  std::string Text() const { return std::string(reinterpret_cast<const char*>(buf + 1), buf[0]); }
};

// The forms place their fields relative to the current text window: the editor's
// dialogs use the whole screen and put the caller's window back.
class WholeScreen {
 public:
  WholeScreen() : saved_(con::CurrentWindow()) { con::FullWindow(); }
  ~WholeScreen() { con::Window(saved_.x1, saved_.y1, saved_.x2, saved_.y2); }
  WholeScreen(const WholeScreen&) = delete;
  WholeScreen& operator=(const WholeScreen&) = delete;

 private:
  con::Rect saved_;
};

// Runs the GETs placed on the current level with the escape switch on; whether the
// form was accepted.
bool RunForm() {
  const bool escape = EscapeEnabled();
  EnableEscape();
  ReadGets();
  SetEscape(escape);
  return GetExitCode() <= 0;
}

}  // namespace

// Every dialog first brings the window under it up to date (the key loop may have put
// its drawing off while keys were waiting).

char ScreenDialogs::Message(const std::string& text, const std::string& keys) {
  CatchUpDrawing();
  return static_cast<char>(qv::MessageBox(text, keys));
}

void ScreenDialogs::CloseMessage() {
  qv::CloseMessage();
}

bool ScreenDialogs::Prompt(const std::string& prompt, std::string& answer) {
  CatchUpDrawing();
  const int plen = static_cast<int>(prompt.size());
  qv::MessageBox(prompt + std::string(std::max(0, 60 - plen), ' '),
                 MessageMode(kMessageNoWaitHidden));
  WholeScreen whole;
  // The box's first text row: the message box stands on the middle row during a run.
  const int row = pc::ScreenRows() / 2 + 1;
  const int width = std::max(1, 59 - plen);
  // The field scrolls over the longest answer a prompt fills, so a current value wider
  // than the field is shown, edited and (untouched) given back whole.
  const int length = std::max(width, kLongestAnswer);
  TextVar var(answer.substr(0, static_cast<size_t>(length)));
  PushGets();
  PushColors();
  const ColorPair& p = P(kPairMessage2);
  SetColors(p.fg, p.bg, p.fg, p.bg);
  SayGet(plen + 12, row, "", GetVar::Text(var.buf, sizeof var.buf), kGetString, width);
  SetScroll(length);
  const bool ok = RunForm();
  PopColors();
  ClearGets();
  PopGets();
  qv::CloseMessage();
  DrawStatusLine();
  if (!ok) {
    answer.clear();
    return false;
  }
  std::string t = var.Text();
  while (!t.empty() && t.back() == ' ') t.pop_back();
  answer = t;
  return true;
}

std::string ScreenDialogs::PickFile(const std::string& mask) {
  CatchUpDrawing();
  return qv::PickFile(mask);
}

int ScreenDialogs::PickTopic(const std::vector<std::string>& titles, int x1, int y1, int x2, int y2,
                             uint8_t) {
  CatchUpDrawing();
  const PickListSettings run = GetPickListSettings();
  SetPickList(x1, y1, x2, y2, 129, "EDITOR HELP MENU");
  const ColorPair& p = P(kPairHelpText);
  SetPickColors(p.fg, p.bg, p.bg, p.fg);
  const int n = static_cast<int>(titles.size());
  const int32_t choice = PickList(
      [&](int32_t pos) { return pos >= 1 && pos <= n ? titles[pos - 1] : std::string(); }, 1, n, 1);
  // The run's own list settings come back for the file list.
  SetPickListSettings(run);
  return choice > 0 ? static_cast<int>(choice) : 0;
}

void ScreenDialogs::DrawBox(int x1, int y1, int x2, int y2, uint8_t flags, const std::string& title,
                            uint8_t frame_attr) {
  PushColors();
  SetNormalAttr(frame_attr);
  qv::DrawBox(x1, y1, x2, y2, flags, title);
  PopColors();
}

void ScreenDialogs::PrinterSettingsForm(PrintSettings& ps) {
  CatchUpDrawing();
  qv::MessageBox(std::string(30, ' ') + ";;;", MessageMode(kMessageNoWaitHidden));
  WholeScreen whole;
  // The box's frame row: the message box stands on the middle row during a run.
  const int top = pc::ScreenRows() / 2;
  const std::string title = "Printer Settings";
  PushColors();
  const ColorPair& p = P(kPairMessage2);
  SetColors(p.fg, p.bg, p.fg, p.bg);
  WriteAt(40 - static_cast<int>(title.size()) / 2, top, title);
  const std::string left = LeftDelimiter(), right = RightDelimiter();
  SetDelimiters("", "");
  uint8_t port = static_cast<uint8_t>(ps.port >= '1' && ps.port <= '9' ? ps.port - '0' : 1);
  int16_t top_margin = ps.top_margin, left_margin = ps.left_margin, per_page = ps.lines_per_page;
  PushGets();
  SayGet(27, top + 1, "LPT Printer Port........: ", GetVar::Byte(port), kGetByte, 1);
  SetRange("1", "3");
  SayGet(27, top + 2, "Top Margin (lines)......: ", GetVar::Integer(top_margin), kGetInteger, 2);
  SayGet(27, top + 3, "Left Margin (characters): ", GetVar::Integer(left_margin), kGetInteger, 2);
  SayGet(27, top + 4, "Lines per Page..........: ", GetVar::Integer(per_page), kGetInteger, 2);
  SetRange("1", "99");
  RunForm();
  ClearGets();
  PopGets();
  SetDelimiters(left, right);
  PopColors();
  qv::CloseMessage();
  ps.port = static_cast<char>('0' + std::clamp<int>(port, 1, 9));
  ps.top_margin = top_margin;
  ps.left_margin = left_margin;
  ps.lines_per_page = per_page;
}

void ScreenDialogs::BeginRun() {
  zero_based_ = ZeroBased();
  SetZeroBased(false);
  message_ = GetMessageBoxSettings();
  pick_ = GetPickListSettings();
  SetMessageBox(pc::ScreenRows() / 2, 162, "");
  SetMessageColors(P(kPairMessage1).fg, P(kPairMessage1).bg, P(kPairMessage2).fg,
                   P(kPairMessage2).bg);
  SetPickList(5, 5, 19, 20, 129, "");
  SetPickColors(P(kPairPick1).fg, P(kPairPick1).bg, P(kPairPick2).fg, P(kPairPick2).bg);
}

void ScreenDialogs::EndRun() {
  SetZeroBased(zero_based_);
  SetMessageBoxSettings(message_);
  SetPickListSettings(pick_);
}

}  // namespace qv::editor
