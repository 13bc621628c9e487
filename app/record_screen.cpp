/*
 * Runs the command loop of the record screen for whichever table is selected. Each pass of
 * RecordScreen shows the current record, draws the bar, waits in MenuChoice, turns the key into a
 * command letter and hands it to RunCommand; the next pass then shows the outcome. Commands that
 * depend on the index look up the work area and order at the time of the call. Find and Search
 * share search_text in the catalogue state, while filter_text carries Limit's text to LimitFilter,
 * which takes no arguments.
 */
#include "app/record_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_hooks.h"
#include "app/catalogue_records.h"
#include "app/catalogue_state.h"
#include "app/catalogue_texts.h"
#include "app/entry_forms.h"
#include "forms/forms.h"
#include "index/index_sets.h"
#include "index/key_lookup.h"
#include "screen/menu.h"
#include "screen/message_box.h"
#include "screen/screen_output.h"
#include "screen/text_helpers.h"
#include "table/dates.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/search.h"
#include "table/work_areas.h"

namespace qv {
namespace {

constexpr uint8_t kF10 = 0x44;
// Columns of the highlighted command letters on row 24, in the same order as kDescriptions; a
// change to the bar's text has to be followed here.
constexpr int kHotColumns[14] = {2, 7, 16, 20, 27, 34, 39, 45, 50, 54, 58, 63, 70, 76};
// Item n uses entry n - 1. CommandDescription supplies the text for the three empty entries, items
// 6, 7 and 10.
constexpr const char* kDescriptions[14] = {"Display next record.",
                                           "Display previous record.",
                                           "Display first record in file.",
                                           "Display last record in file.",
                                           "Locate string in any field of any record.",
                                           "",  // Find: by table and Order
                                           "",  // Limit: by table and Order
                                           "Edit currently displayed record.",
                                           "Append new record to file.",
                                           "",  // Del: by the record's mark
                                           "Browse file in table format.",
                                           "Send reports to screen, printer, or file.",
                                           "Permanently remove records marked for deletion.",
                                           "Quit to Main Menu."};

// What Find and Limit work on, by table and Order.
struct IndexedField {
  const char* find_description;
  const char* limit_description;
  const char* find_label;  // nullptr: no field is placed
  const char* limit_label;
  // Also the longest filter text, because LimitCommand gives PromptRow25 no separate length.
  int limit_width;
};

const IndexedField kCategoryField{
    "Find record by index (CATEGORY CODE field).", "Specify index filter (CATEGORY CODE field).",
    " Enter CATEGORY CODE to find: ", " Enter CATEGORY CODE filter value: ", 2};
// Indexed by order - 1. An empty label still places a field, whereas the nullptr of the last two
// orders places none.
const IndexedField kTitleFields[5] = {
    {"Find record by index (TITLE field).", "Specify index filter (TITLE field).",
     " Enter TITLE to find: ", " Enter TITLE filter value: ", 25},
    {"Find record by index (CATEGORY CODE field).", "Specify index filter (CATEGORY CODE field).",
     " Enter Category CODE to find: ", " Enter CATEGORY CODE filter value: ", 2},
    {"Find record by index (VENDOR field).", "Specify index filter (VENDOR field).",
     " Enter Vendor to find: ", " Enter VENDOR filter value: ", 2},
    {"", "", "", nullptr, 0},
    {"", "", "", nullptr, 0}};
const IndexedField kPublisherField{"Find record by index (COMPANY).",
                                   "Specify index filter (PUBLISHER field).",
                                   " Enter COMPANY to find: ", " Enter COMPANY filter value: ", 30};

const IndexedField& CurrentIndexedField() {
  switch (SelectedArea()) {
    case kCategoryArea:
      return kCategoryField;
    case kPublisherArea:
      return kPublisherField;
    default: {
      uint8_t order = CurrentOrder();
      // An order outside 1 to 5, such as 0, is treated as the first one, so the index stays inside
      // the table.
      return kTitleFields[order >= 1 && order <= 5 ? order - 1 : 0];
    }
  }
}

bool IsTitles() {
  return SelectedArea() == kTitleArea;
}

// The empty-table check of most commands.
bool TableEmpty() {
  if (RecCount() != 0) return false;
  MessageBox(kDatabaseEmpty, MessageMode(kMessageScroll));
  return true;
}

void CommandHelp() {
  PushColors();
  SetNormalAttr(MakeAttr(14, 0));
  ClearToEnd(1, 25);
  // The hint starts at column 53, which leaves 52 columns for a description; a longer one would
  // overwrite the hint, as it is written afterwards.
  if (IsTitles()) WriteAt(53, 25, kIndexHint);
  WriteAt(1, 25, CommandDescription(MenuItem()));
  PopColors();
}

void DrawCommandBar() {
  WriteAt(1, 24, kCommandBar);
  for (int col : kHotColumns) ColorAt(col, 24, 1, 14, 1);
}

void DrawLine23() {
  WriteAt(1, 23, std::string(80, char(0xC4)));
}

// The longest search text, the one Find and Search share: Find's field is this wide,
// Search's narrower field scrolls over it.
constexpr int kSearchTextLength = 30;

// A one-line prompt on row 25 editing `text` in a field `width` wide, which scrolls when
// `length` is more than that; returns false when the user abandoned it. With no label
// no field is placed.
bool PromptRow25(const char* label, int width, std::string& text, int length = 0) {
  // Find passes width 30 and no length, so both are 30 and the text fits the field; Search passes
  // 20 and 30, so ten characters lie beyond the visible part.
  length = std::max(width, length);
  std::vector<uint8_t> buf(size_t(length) + 1);
  if (label) {
    GetVar var = GetVar::Text(buf.data(), buf.size());
    // The text is cut and then padded to exactly `length`, so it fills the field whatever its size
    // was; RTrim takes the padding off again after the read.
    SetVarText(var, PadRight(text.substr(0, size_t(length)), length));
    SayGet(1, 25, label, var, kGetString, width, 0);
    SetScroll(length);
    SetClearOnType();
  }
  ReadGets();
  // The caller's text is updated even when the prompt was abandoned, so a caller that must ignore
  // such input has to check the result first.
  if (label) text = RTrim(VarText(GetVar::Text(buf.data(), buf.size())));
  return GetExitCode() <= 0;
}

void Quoted(const std::string& text, const char* tail) {
  MessageBox("\"" + text + "\"" + tail, MessageMode(kMessageScroll));
}

void NextCommand() {
  if (TableEmpty()) return;
  SKIP(1);
  // Stepping on from the last record passes the end, so GoBottom brings the last record back. With
  // five records this beeps; with a single one it returns silently.
  if (dEOF()) {
    if (RecCount() > 1) Beep();
    GoBottom();
  }
}

void PreviousCommand() {
  if (TableEmpty()) return;
  SKIP(-1);
  if (dBOF() && RecCount() > 1) Beep();
}

void FindCommand() {
  if (TableEmpty()) return;
  const IndexedField& f = CurrentIndexedField();
  CatalogueState& c = Catalogue();
  PushColors();
  SetColors(7, 0, 0, 7);
  ClearToEnd(1, 25);
  std::string text = c.search_text;
  bool accepted = PromptRow25(f.find_label, kSearchTextLength, text);
  PopColors();
  ClearToEnd(1, 25);
  c.search_text = text;
  if (!accepted || text.empty()) return;
  // A failed FIND moves the table off the displayed record, so its number is kept for
  // ReturnToRecord.
  int32_t remembered = RecNo();
  // The key makers upper-case the leading field of each key, so "editor" must be sought as
  // "EDITOR". The upper-case form is also what the next Find or Search prompt offers.
  c.search_text = UpperStr(text);
  FIND(c.search_text);
  if (!Found()) {
    Quoted(c.search_text, " not found....");
    ReturnToRecord(remembered);
  }
}

void LimitCommand() {
  if (TableEmpty()) return;
  const IndexedField& f = CurrentIndexedField();
  CatalogueState& c = Catalogue();
  std::string text = c.filter_text.substr(0, 33);
  PushColors();
  SetColors(7, 0, 0, 7);
  ClearToEnd(1, 25);
  bool accepted = PromptRow25(f.limit_label, f.limit_width, text);
  PopColors();
  ClearToEnd(1, 25);
  if (accepted) {
    // An emptied field keeps the previous filter text, which is then used again.
    if (!text.empty()) c.filter_text = UpperStr(text);
    MessageBox(kLocatingFilter, MessageMode(kMessageNoWait));
    Set_Filter_To(LimitFilter);
    // With the filter set, GoTop stops at the first record LimitFilter accepts, or at the end of
    // the table if it accepts none, which the dEOF test below detects.
    GoTop();
    CloseMessage();
    if (dEOF()) {
      MessageBox(kNoFilterMatch, MessageMode(kMessageScroll));
      Set_Filter_To(nullptr);
      GoTop();
    }
  }
  Set_Filter_To(nullptr);
}

// Called by Search through the search hook at a match. Answering 'Y' to go on sets SearchAccept to
// false; another answer accepts the record. The record number is kept either way, so SearchCommand
// can come back to the last match shown.
void SearchMatch() {
  CatalogueState& c = Catalogue();
  ShowForm(kFormDisplay);
  SearchAccept() = MessageBox(kContinueSearching, kYesNo) != 'Y';
  c.last_found = RecNo();
}

void SearchCommand() {
  if (TableEmpty()) return;
  CatalogueState& c = Catalogue();
  std::string text = c.search_text;
  // The prompt is narrower than the row: the F10 hint must not show past its end.
  ClearToEnd(1, 25);
  bool accepted = PromptRow25(kSearchPrompt, 20, text, kSearchTextLength);
  // As in Find, the field edits the remembered text itself: Esc keeps what was typed.
  c.search_text = text;
  if (!accepted || text.empty()) {
    ClearToEnd(1, 25);
    return;
  }
  SetSearchHook(SearchMatch);
  // Zero stands for no match shown yet. If records 4 and 9 match and the user goes on after both,
  // last_found is 9; when Search then returns false, the message says "not found again" and record
  // 9 is made current.
  c.last_found = 0;
  uint8_t field = 0;
  bool found = Search(true, field, text);
  ClearToEnd(1, 25);
  // Removed before the result is examined, so SearchMatch does not stay installed on either path.
  SetSearchHook(nullptr);
  if (found) return;
  if (c.last_found != 0) {
    Quoted(text, " not found again...");
    ReturnToRecord(c.last_found);
  } else {
    Quoted(text, " not found...");
  }
}

// One command both sets and clears the deletion mark, depending on the current record;
// CommandDescription words item 10 to match.
void DelCommand() {
  if (TableEmpty()) return;
  if (Deleted())
    RecallRec();
  else
    DeleteRec();
}

void ViewCommand() {
  if (TableEmpty()) return;
  ViewHook();
}

void CleanCommand() {
  if (TableEmpty()) return;
  // The question precedes the packing because records removed by it cannot be recalled afterwards,
  // unlike a deletion mark.
  if (MessageBox(kRemoveDeleted, kYesNo) != 'Y') return;
  MessageBox(kRemovingDeleted, MessageMode(kMessageNoWait));
  Pack();
  CloseMessage();
}

// Makes no empty-table check of its own; the command functions that need one call TableEmpty.
// Append goes straight to the form, so an empty table can receive its first record. Letters
// without a case, 'Q' among them, do nothing here, and RecordScreen ends the loop itself.
void RunCommand(uint8_t key) {
  switch (key) {
    case 'N':
      NextCommand();
      break;
    case 'P':
      PreviousCommand();
      break;
    case 'T':
      GoTop();
      break;
    case 'B':
      GoBottom();
      break;
    case 'S':
      SearchCommand();
      break;
    case 'F':
      FindCommand();
      break;
    case 'L':
      LimitCommand();
      break;
    case 'E':
      // Wipes the bar and the rule as well; RecordScreen draws them again on its next pass.
      ClearScreen();
      ShowForm(kFormEdit);
      break;
    case 'A':
      ClearScreen();
      ShowForm(kFormAdd);
      break;
    case 'D':
      DelCommand();
      break;
    case 'V':
      ViewCommand();
      break;
    case 'R':
      ReportHook();
      break;
    case 'C':
      CleanCommand();
      break;
    default:
      break;
  }
}

}  // namespace

void DrawStatusLine() {
  PushColors();
  SetNormalAttr(MakeAttr(0, 7));
  WriteAt(2, 1, Spaces(79));
  ColorAt(1, 1, 1, 0, 7);
  WriteAt(21, 1,
          " Total Records: " + LongToStr(RecCount(), 4) + " File: " + AliasName() +
              " Last Update: " + LUpdate());
  WriteAt(2, 1, TodayStr());
  SetNormalAttr(MakeAttr(128, 7));
  // The mark takes columns 13 to 19, between the date and the totals that start at column 21; an
  // unmarked record gets seven blanks there.
  WriteAt(13, 1, Deleted() ? std::string(kDeletedMark) : Spaces(7));
  PopColors();
}

// Movement keys act as commands whatever item is highlighted: PgDn on Quit gives 'N', not 'Q'.
// Other keys leave the menu's own letter in force.
uint8_t TranslateBarKey(uint8_t menu_key, uint8_t last_key) {
  switch (last_key) {
    case kMenuHome:
      return 'T';
    case kMenuPgDn:
    case kMenuDown:
      return 'N';
    case kMenuUp:
    case kMenuPgUp:
      return 'P';
    case kMenuEnd:
      return 'B';
    default:
      return menu_key;
  }
}

std::string CommandDescription(int item) {
  // Item 0 and numbers past the bar have no description, and the test also guards the item - 1
  // index below.
  if (item < 1 || item > 14) return "";
  switch (item) {
    case 6:
      return CurrentIndexedField().find_description;
    case 7:
      return CurrentIndexedField().limit_description;
    case 10:
      return Deleted() ? "Un-delete current record." : "Mark current record for future deletion.";
    default:
      return kDescriptions[item - 1];
  }
}

std::string BrowseCommandFor(uint8_t area, uint8_t order) {
  if (area == kCategoryArea) return kBrowseCategories;
  if (area == kPublisherArea) return kBrowsePublishers;
  // An order outside 1 to 5 falls back to the first browse command, as in CurrentIndexedField.
  return kBrowseTitles[order >= 1 && order <= 5 ? order - 1 : 0];
}

void ChangeTitleIndex() {
  uint8_t order = uint8_t(CurrentOrder() + 1);
  // Steps through the title orders in a ring: after kByPublisher comes kByTitle, and an order
  // below kByTitle also starts there. This keeps order - 1 valid for the message below.
  if (order > kByPublisher || order < kByTitle) order = kByTitle;
  SET_ORDER_TO(order);
  Beep();
  MessageBox(kIndexChanged[order - 1], MessageMode(kMessageScroll));
}

// Decides on the record now in the buffers, comparing the field that the current table and order
// are indexed on. An empty filter text accepts no record. The text is expected in upper case,
// which LimitCommand sees to before installing this routine.
bool LimitFilter() {
  const std::string& text = Catalogue().filter_text;
  if (text.empty()) return false;
  CatalogueState& c = Catalogue();
  std::string_view field;
  switch (SelectedArea()) {
    case kCategoryArea:
      field = c.category.code.View();
      break;
    case kPublisherArea:
      field = c.publisher.company.View();
      break;
    default:
      switch (CurrentOrder()) {
        case kByTitle:
          field = c.title.title.View();
          break;
        case kByCategory:
          field = c.title.code.View();
          break;
        case kByVendor:
          field = c.title.vendor.View();
          break;
        default:
          return false;
      }
  }
  return UpperContains(field, text);
}

void RecordScreen() {
  // Saves the caller's menu state, because this screen sets its own help and keys; PopMenu at the
  // end restores it.
  PushMenu();
  ClearScreen();
  DrawLine23();
  GoTop();
  uint8_t key = 0;
  int item = 0;
  do {
    ShowForm(kFormDisplay);
    SetMenuHelp(CommandHelp);
    DrawCommandBar();
    // Only the titles have several orders to switch between, so F10 is set up for them alone.
    if (IsTitles()) SetMenuKeys(std::string(1, char(kF10)), ChangeTitleIndex);
    DrawLine23();
    MenuChoice(1, 24, 80, 24, 14, 0);
    // Key and item are copied before the command runs, since a command may open message boxes or
    // menus of its own; the loop condition then tests the choice made on this bar.
    key = TranslateBarKey(MenuKey(), MenuLastKey());
    item = MenuItem();
    if (item != 0) RunCommand(key);
  } while (key != 'Q' && item != 0);
  PopMenu();
}

}  // namespace qv
