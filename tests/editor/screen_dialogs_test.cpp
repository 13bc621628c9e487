// The editor on the real screen kit and forms: the prompt box, message boxes, the help
// menu's pick list and the printer settings form.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/editor_init.h"
#include "editor/editor_run.h"
#include "editor/editor_state.h"
#include "platform/headless.h"
#include "screen/message_box.h"
#include "screen/pick_list.h"
#include "screen/screen_output.h"
#include "tests/support/forms_test.h"
#include "tests/support/screen_cells.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

class EditorOnScreen : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    editor::InitEditor();
    editor::SetMemoWindow(1, 1, 80, 25, 1, "");
  }
  static editor::EditorState& S() { return editor::Ed(); }
  static int16_t Run(const Lines& text, const std::string& options = "") {
    S().text.Assign(text);
    editor::RunEditor(options);
    return S().status;
  }
  static void CtrlKey(char prefix, char letter) {
    headless::PushKey(static_cast<uint8_t>(prefix - 'A' + 1));
    headless::PushKey(static_cast<uint8_t>(letter));
  }
};

TEST_F(EditorOnScreen, GoToLineThroughThePromptBox) {
  CtrlKey('O', 'N');
  headless::PushAction([] {
    // The prompt on the middle row's box, its field from column length + 12.
    EXPECT_EQ(headless::TextAt(11, 13, 11), "Go to Line:");
    int col, row;
    pc::GetCursorPos(col, row);
    EXPECT_EQ(col + 1, 23);
    EXPECT_EQ(row + 1, 13);
  });
  headless::PushText("12\r");
  CtrlKey('O', 'N');
  headless::PushText("123456789");  // longer than the answer's 7 characters
  headless::PushKey(13);
  CtrlKey('K', 'D');
  Run(Lines(40, "x"));
  EXPECT_EQ(S().goto_answer, "1234567");
  EXPECT_EQ(S().line, 40);
  EXPECT_FALSE(ScreenHas("Go to Line:"));
}

TEST_F(EditorOnScreen, EscInThePromptGivesNothing) {
  headless::PushExtended(67);  // F9: find
  headless::PushText("abc");
  headless::PushKey(27);
  CtrlKey('K', 'D');
  Run({"abc"});
  EXPECT_EQ(S().find_text, "");
  EXPECT_EQ(S().line, 1);
}

// A current value longer than the prompt's field scrolls in it and, untouched, comes
// back whole: a default directory is not cut to its parent, a help file name not cut.
TEST_F(EditorOnScreen, PromptsKeepAValueLongerThanTheirField) {
  // A directory (in the test's working directory) whose first 41 characters, the
  // field's width, name its parent.
  const std::string parent(40, 'p');
  const std::string child = parent + "/child";
  std::filesystem::create_directories(child);
  S().default_dir = child + "/";
  const std::string help = "/usr/share/doc/some-long-folder-name/of-help/EDITOR-HELP.HLP";
  ASSERT_GT(help.size(), 49u);
  S().help_file = help;

  headless::PushExtended(85);  // Shift-F2: "Default Directory:", field of 41 at column 30
  headless::PushAction([&] {
    EXPECT_EQ(headless::TextAt(30, 13, 41), child.substr(0, 41));
    EXPECT_NE(headless::TextAt(71, 13, 1), child.substr(41, 1));  // nothing past the field
  });
  headless::PushExtended(79);  // End: the field shows the end of the value
  headless::PushAction(
      [&] { EXPECT_EQ(headless::TextAt(30, 13, 41), child.substr(child.size() - 40) + " "); });
  headless::PushKey(13);
  headless::PushExtended(84);  // Shift-F1: "Help File:", field of 49
  headless::PushKey(13);
  CtrlKey('K', 'D');
  Run({"text"});
  EXPECT_EQ(S().default_dir, child + "/");
  EXPECT_EQ(S().help_file, help);
  EXPECT_FALSE(ScreenHas("Invalid Directory"));

  // An edit at the end of a long value keeps all of it.
  headless::PushExtended(84);
  headless::PushExtended(79);
  headless::PushText("X");
  headless::PushKey(13);
  CtrlKey('K', 'D');
  Run({"text"});
  EXPECT_EQ(S().help_file, help + "X");
}

TEST_F(EditorOnScreen, RightClickAsksBeforeAbandoning) {
  headless::PushText("changed");
  headless::PushClick(40, 10, 1);
  headless::PushAction([] { EXPECT_TRUE(ScreenHas("Abandon changes to memo?")); });
  headless::PushKey('Y');
  EXPECT_EQ(Run({""}), 1);
}

TEST_F(EditorOnScreen, HelpMenuFromTheHelpFile) {
  WriteFileBytes("EDITOR.HLP",
                 "*Moving the cursor\r\nCtrl-S left\r\nCtrl-D right\r\nCtrl-E up\r\n#\r\n"
                 "*Blocks\r\nCtrl-K B begin\r\n#\r\n");
  headless::PushExtended(59);  // F1
  headless::PushAction([] {
    EXPECT_TRUE(ScreenHas("EDITOR HELP MENU"));
    EXPECT_TRUE(ScreenHas("  Moving the cursor  "));
    EXPECT_TRUE(ScreenHas("Blocks"));
  });
  headless::PushKey(13);
  headless::PushAction([] {
    EXPECT_TRUE(ScreenHas(" Moving the cursor "));
    EXPECT_TRUE(ScreenHas("Ctrl-S left"));
    EXPECT_TRUE(ScreenHas("Ctrl-E up"));
    EXPECT_TRUE(ScreenHas("Press any key..."));
  });
  headless::PushKey(' ');
  headless::PushKey(27);
  headless::PushAction([] { EXPECT_FALSE(ScreenHas("EDITOR HELP MENU")); });
  CtrlKey('K', 'D');
  Run({"text"});
  EXPECT_EQ(headless::PendingInput(), 0u);
}

TEST_F(EditorOnScreen, PrinterSettingsForm) {
  headless::PushExtended(89);  // Shift-F6
  headless::PushAction([] {
    // The box on the middle row: the title on its frame, the four fields inside.
    EXPECT_EQ(headless::TextAt(32, 12, 16), "Printer Settings");
    EXPECT_EQ(headless::TextAt(27, 13, 27), "LPT Printer Port........: 1");
    EXPECT_EQ(headless::TextAt(27, 16, 28), "Lines per Page..........: 54");
  });
  headless::PushText("2");  // a full one-character field goes on by itself
  headless::PushText("3\r");
  headless::PushText("5\r");
  headless::PushText("60");
  CtrlKey('K', 'D');
  Run({"text"});
  EXPECT_EQ(S().print.port, '2');
  EXPECT_EQ(S().print.top_margin, 3);
  EXPECT_EQ(S().print.left_margin, 5);
  EXPECT_EQ(S().print.lines_per_page, 60);
}

TEST_F(EditorOnScreen, FunctionKeyProceduresOfTheFormsComeFirst) {
  int ran = 0;
  SetKey(67, [&] { ++ran; });  // F9: the form's list instead of find
  headless::PushExtended(67);
  CtrlKey('K', 'D');
  Run({"text"});
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(S().find_text.empty());
  // A procedure that ends the form ends the run with the quit command.
  SetKey(68, [&] { SetExitGets(true); });
  headless::PushText("x");
  headless::PushExtended(68);
  headless::PushKey('Y');  // abandon changes
  EXPECT_EQ(Run({"text"}), 1);
}

TEST_F(EditorOnScreen, TheCallersDialogSettingsComeBack) {
  SetMessageBox(255, 129, "");
  SetMessageColors(7, 5, 15, 5);
  SetPickList(53, 5, 80, 15, 2, "Codes");
  const PickListSettings pick = GetPickListSettings();
  headless::PushText("x");
  headless::PushKey(27);  // quit: the question is in the editor's colours
  headless::PushAction([] {
    EXPECT_TRUE(ScreenHas("Abandon changes to memo?"));
    const editor::ColorPair& p = S().colors[editor::kPairMessage2];
    EXPECT_EQ(headless::AttrAt(40, 13), MakeAttr(p.fg, p.bg));
  });
  headless::PushKey('Y');
  Run({"text"});
  const PickListSettings after = GetPickListSettings();
  EXPECT_EQ(after.x1, pick.x1);
  EXPECT_EQ(after.title, "Codes");
  EXPECT_EQ(after.list_color, pick.list_color);
  ClearScreen();
  MessageBox("After", MessageMode(kMessageNoWait));
  // Centred again (rows 11-13 for one line) and in the caller's colours.
  EXPECT_EQ(headless::TextAt(38, 12, 5), "After");
  EXPECT_EQ(headless::AttrAt(38, 12), MakeAttr(15, 5));
  EXPECT_EQ(headless::AttrAt(36, 11), MakeAttr(7, 5));
  CloseMessage();
}

TEST_F(EditorOnScreen, MemoWindowInTheZeroBasedMode) {
  SetZeroBased(true);
  editor::SetMemoWindow(11, 2, 24, 75, 1, "");  // rows 11-24, columns 2-75 from 0
  SetZeroBased(false);
  EXPECT_EQ(S().memo_window.left, 3);
  EXPECT_EQ(S().memo_window.top, 12);
  EXPECT_EQ(S().memo_window.right, 76);
  EXPECT_EQ(S().memo_window.bottom, 25);
}

TEST_F(EditorOnScreen, NothingIsLeftOnTheScreen) {
  FillScreen(0x1E);
  const auto before = Snapshot();
  headless::PushText("x");
  headless::PushExtended(67);
  headless::PushText("nothing\r\r");  // find, no options
  headless::PushKey(' ');             // the "not found" box waits for a key
  CtrlKey('K', 'D');
  Run({"text"});
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace qv::test
