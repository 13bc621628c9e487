#include "app/reports_menu.h"

#include <cstring>

#include "app/app_hooks.h"
#include "forms/forms.h"
#include "index/index_sets.h"
#include "platform/kit_reset.h"
#include "platform/pc.h"
#include "report/report_engine.h"
#include "screen/menu.h"
#include "screen/message_box.h"
#include "screen/progress_box.h"
#include "screen/screen_output.h"
#include "screen/text_helpers.h"
#include "screen/window_stack.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv {
namespace {

struct ReportItem {
  int row;
  const char* text;
  int hot_col;
  const char* word;
  const char* report;  // "" for Quit
  uint8_t area;
  uint8_t order;  // 0: the table's order is left as it is
  bool condensed;
  const char* description;
};

constexpr ReportItem kItems[] = {
    {10, "Library by Title", 52, "LIBRARY", "PRGLIB", 2, 1, true,
     "Title, Version, Code, Dates, Description, Cost"},
    {11, "Sorted by Category", 53, "SORTED", "CATSORT", 2, 2, false,
     "Code, Title, Version, Description, Cost"},
    {12, "Summary by Category", 53, "SUMMARY", "CATSUMRY", 2, 2, false,
     "Total cost only, by category code"},
    {13, "Comments", 52, "COMMENTS", "COMMENTS", 2, 1, false,
     "Print only the comments for each program"},
    {14, "Publishers", 52, "PUBLISHERS", "PUBLISHR", 3, 0, true,
     "Name, Contact, City, State, Phone, BBS, FAX"},
    {15, "Categories", 53, "CATEGORIES", "CATEGORY", 1, 0, false,
     "Category Codes and Descriptions"},
    {16, "Disk ID", 52, "DISK", "DISKID", 2, 4, false,
     "Disk Id, Title, Version, Serial Number, Cost"},
    {17, "Titles by Publisher", 52, "TITLES", "TPUB", 2, 5, true,
     "Software titles sorted by publisher and title"},
    {18, "Quit", 52, "QUIT", "", 0, 0, false, "Return to Main Menu"},
};

struct ReportsMenuState {
  std::string file_name;  // remembered between reports
  int last_item = 0;      // the menu reopens on it
  uint8_t name_buf[13] = {0};
};

ReportsMenuState& S() {
  static ReportsMenuState s;
  return s;
}

const ReportItem* ItemForReport(const std::string& report) {
  for (const ReportItem& it : kItems)
    if (report == it.report) return &it;
  return nullptr;
}

void ShowDescription() {
  int item = MenuItem();
  if (item < 1 || item > static_cast<int>(std::size(kItems))) return;
  WriteAt(1, 25, Spaces(80));
  std::string d = kItems[item - 1].description;
  d.resize(46, ' ');
  WriteAt(1, 25, d);
}

// The name of the file a report goes to for the name typed in the field.
std::string ReportFileFor(const std::string& typed) {
  std::string name = DefaultExt(typed, "TXT");
  if (name.size() > 12) name.resize(12);
  return name;
}

// The file-name check of the report file field, on the file the report will write
// (so a folder named like it is refused here, not when the report starts).
void ValidateFileName() {
  std::string name = RTrim(EditBuffer());
  if (name.empty()) return;
  if (ValidFileName(ReportFileFor(name))) return;
  SetValidOK(false);
  pc::Sound(440, 20);
  MessageBox("Invalid filename...", MessageMode(kMessageScroll));
  // The notice took the prompt box down with it: put it back with the field.
  MessageBox("Enter report file name:;;;", MessageMode(kMessageNoWait));
  SetRedrawGets(true);
}

}  // namespace

std::string ReportNameForWord(const std::string& word) {
  for (const ReportItem& it : kItems)
    if (word == it.word) return it.report;
  return "";
}

const std::string& ReportFileName() {
  return S().file_name;
}

void ResetReportsMenu() {
  S() = ReportsMenuState{};
}

std::string ReportsMenu() {
  PushMenu();
  PushWindow(50, 9, 79, 21);
  SetMenuHelp(ShowDescription);
  DrawBox(50, 9, 72, 19, 195, " REPORTS ");
  for (const ReportItem& it : kItems) {
    WriteAt(52, it.row, it.text);
    ColorAt(it.hot_col, it.row, 1, 14, 1);
  }
  SetMenuStart(S().last_item);
  MenuChoice(51, 10, 71, 18, 15, 4);
  std::string name = ReportNameForWord(MenuText());
  if (MenuItem() > 0) S().last_item = MenuItem();
  PopWindow();
  PopMenu();
  return name;
}

std::string ReportDestination() {
  uint8_t k = MessageBox("Send report to:;", "BUTTONS=Screen Printer File Cancel");
  if (k == 'S') return "TO SCREEN";
  if (k == 'P') return "TO PRINT";
  if (k != 'F') return "";
  // The prompt box: four text lines, the field on the third (see the message box's
  // geometry: text column 41 - ceil(w/2), top row centred for four lines).
  const std::string prompt = "Enter report file name:;;;";
  MessageBox(prompt, MessageMode(kMessageNoWait));
  const int w = 23;  // the longest line, "Enter report file name:"
  const int col = 41 - (w + 1) / 2;
  const int top = (ScreenRows() - 4 - 2) / 2;
  std::string result;
  PushGets();
  std::memset(S().name_buf, 0, sizeof S().name_buf);
  SetSlotText(S().name_buf, 12, S().file_name);
  SayGet(col, top + 3, "", GetVar::Text(S().name_buf), kGetString, 12);
  PICTURE("@!");
  SetValid(ValidateFileName);
  ReadGets();
  std::string name = RTrim(SlotText(S().name_buf, 12));
  PopGets();
  if (GetExitCode() != 2 && !name.empty()) {
    name = ReportFileFor(name);
    S().file_name = name;
    result = "TO FILE " + name;
  }
  CloseMessage();
  return result;
}

void ReportCommand() {
  if (RecCount() == 0) {
    MessageBox("Database is empty... ", MessageMode(kMessageScroll));
    return;
  }
  std::string name = ReportsMenu();
  if (name.empty()) return;
  if (FindReportForm(name + ".RPT").empty()) {
    MessageBox("Report form " + name + ".RPT not found...", MessageMode(kMessageScroll));
    return;
  }
  const uint8_t area = SelectedArea();
  const int32_t rec = RecNo();
  std::string dest = ReportDestination();
  const ReportItem* it = ItemForReport(name);
  Select(it->area);
  if (it->order != 0) SET_ORDER_TO(it->order);
  if (it->condensed && dest == "TO PRINT") {
    if (MessageBox("Is your printer set for CONDENSED MODE?", "BUTTONS=Yes No") != 'Y')
      dest.clear();
  }
  if (!dest.empty()) {
    const bool screen = dest == "TO SCREEN";
    if (screen) {
      // The report uses every row of the screen, however many it has.
      PushWindow(1, 1, 80, ScreenRows());
    } else {
      OpenProgress();
    }
    GoTop();
    ReportForm(name + " " + dest);
    if (screen) {
      PopWindow();
    } else {
      CloseProgress();
    }
  }
  Select(area);
  if (rec >= 1 && rec <= RecCount()) GO(rec);
}

void InitReportsMenu() {
  InitReports();
  ReportHook = ReportCommand;
  RegisterReset("reports_menu", ResetReportsMenu);
}

}  // namespace qv
