/*
 * Runs two nested menus, each a loop that draws its box, waits in MenuChoice and then acts on
 * MenuKey and MenuItem. The help routines are registered with SetMenuHelp and take the highlighted
 * item from MenuItem. Each table command selects its own work area before RecordScreen, which
 * works on whatever table is selected. The data files menu opens over the main menu, so it saves
 * the menu state and the window first and restores both on leaving.
 */
#include "app/main_menu.h"

#include "app/app_hooks.h"
#include "app/catalogue_records.h"
#include "app/catalogue_tables.h"
#include "app/catalogue_texts.h"
#include "app/record_screen.h"
#include "screen/menu.h"
#include "screen/message_box.h"
#include "screen/screen_output.h"
#include "screen/text_helpers.h"
#include "screen/window_stack.h"
#include "table/dates.h"
#include "table/memo.h"
#include "table/work_areas.h"

namespace qv {
namespace {

constexpr uint8_t kYellow = 14, kBlue = 1, kRed = 4;

void MainMenuHelp() {
  int item = MenuItem();
  std::string text = item >= 1 && item <= 6 ? kMainDescriptions[item - 1] : "";
  // Padding to a fixed width overwrites the tail of a longer description left by the item shown
  // before; an item outside 1 to 6 blanks the text.
  WriteAt(1, 25, PadRight(text, 46));
}

void DataFilesHelp() {
  int item = MenuItem();
  const char* text = item >= 1 && item <= 3 ? kRebuildIndexes
                     : item == 4            ? kRemoveWasted
                     : item == 5            ? kReturnToMain
                                            : "";
  WriteAt(1, 25, PadRight(text, 57));
}

void DrawMainMenu() {
  ClearScreen();
  const std::string line(80, char(0xC4));
  WriteAt(1, 1, line);
  WriteAt(1, 3, line);
  WriteAt(1, 24, line);
  PushColors();
  SetColors(15, 5, 7, 0);
  WriteAt(1, 2, MainTitleLine());
  PopColors();
  // Written after the rules, since the date replaces part of the one on row 1.
  WriteAt(35, 1, TodayStr());
  SetMenuHelp(MainMenuHelp);
  DrawBox(33, 8, 47, 15, 195, kMainMenuTitle);
  for (int i = 0; i < 6; ++i) {
    WriteAt(35, 9 + i, kMainItems[i]);
    ColorAt(35, 9 + i, 1, kYellow, kBlue);
  }
}

void AskReindex(uint8_t area) {
  // Asked before anything is selected, so a refusal leaves the work area as it was.
  if (MessageBox(kAreYouSure, kYesNo) != 'Y') return;
  uint8_t remembered = SelectedArea();
  Select(area);
  Reindex(remembered);
}

void AskPackComments() {
  uint8_t remembered = SelectedArea();
  // ActiveMemos and PackMemoFile take no table argument, so the titles must be selected before the
  // question is even worded.
  Select(kTitleArea);
  if (MessageBox(WastedSpaceQuestion(ActiveMemos()), kYesNo) == 'Y') {
    // This message does not wait for a key; it stays up during the packing until CloseMessage.
    MessageBox(kPackingComments, MessageMode(kMessageNoWait));
    PackMemoFile();
    CloseMessage();
  }
  Select(remembered);
}

}  // namespace

std::string MainTitleLine() {
  std::string left = std::string(" ") + kProductName;
  std::string right = std::string(kVersionText) + " ";
  // The product name and version, with one blank each, must fit in 80 columns, because the size of
  // the gap is an unsigned subtraction.
  return left + std::string(80 - left.size() - right.size(), ' ') + right;
}

std::string WastedSpaceQuestion(double active_share) {
  // A share in use of 0.85 gives 100 - 85, shown as " 15" in three columns.
  return RealToStr(100 - 100 * active_share, 3, 0) + kWastedSpace;
}

void MainMenuLoop() {
  for (;;) {
    DrawMainMenu();
    MenuChoice(34, 9, 45, 14, kYellow, kRed);
    if (MenuItem() == 0) return;
    switch (MenuKey()) {
      case 'T':
        Select(kTitleArea);
        RecordScreen();
        break;
      case 'C':
        Select(kCategoryArea);
        RecordScreen();
        break;
      case 'P':
        Select(kPublisherArea);
        RecordScreen();
        break;
      case 'D':
        DataFilesMenu();
        break;
      case 'R':
        ReportHook();
        break;
      case 'Q':
        return;
      default:
        break;
    }
  }
}

void DataFilesMenu() {
  PushMenu();
  PushWindow(50, 10, 79, 19);
  // The loop condition reads MenuKey and MenuItem after the chosen action has run, so an action
  // must leave the menu state as it found it.
  do {
    SetMenuHelp(DataFilesHelp);
    DrawBox(50, 11, 71, 17, 195, kDataFilesTitle);
    for (int i = 0; i < 5; ++i) {
      WriteAt(52, 12 + i, kDataItems[i]);
      ColorAt(kDataHotColumns[i], 12 + i, 1, kYellow, kBlue);
    }
    MenuChoice(52, 12, 70, 16, kYellow, kRed);
    switch (MenuKey()) {
      case 'I':
        AskReindex(kTitleArea);
        break;
      case 'A':
        AskReindex(kCategoryArea);
        break;
      case 'U':
        AskReindex(kPublisherArea);
        break;
      case 'K':
        AskPackComments();
        break;
      default:
        break;
    }
  } while (MenuKey() != 'Q' && MenuItem() != 0);
  PopMenu();
  PopWindow();
}

}  // namespace qv
