#include "app/entry_forms.h"

#include <cstring>
#include <string>

#include "app/catalogue_records.h"
#include "app/catalogue_state.h"
#include "app/catalogue_texts.h"
#include "app/key_makers.h"
#include "app/record_screen.h"
#include "forms/forms.h"
#include "index/key_lookup.h"
#include "screen/message_box.h"
#include "screen/pick_list.h"
#include "screen/screen_output.h"
#include "screen/text_helpers.h"
#include "screen/window_stack.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv {
namespace {

constexpr uint8_t kF9 = 0x43;

template <int N>
GetVar Var(TextSlot<N>& s) {
  return GetVar::Text(s.Slot(), N + 1);
}

void Field(int col, int row, const char* label, GetVar var, uint8_t type, int width,
           const char* picture = nullptr) {
  SayGet(col, row, label, var, type, width, type == kGetReal ? 2 : 0);
  if (picture) PICTURE(picture);
}

// Help lines of the titles form, 76 characters each.
const char* const kTitleHelp[18] = {
    "Enter the TITLE of the software program",
    "Enter a disk number or other ID of your choice",
    "Enter a description of the program",
    "Enter a 2 character category code, or press F9 to select from a list.",
    "Enter the version of the program",
    "Enter the date the program was purchased  (year is 4 digits)",
    "Enter the date the program was received   (year is 4 digits)",
    "Enter the term of technical support    ( how many days, months, etc.)",
    "How many did you buy?",
    "How much did you pay for the program?       Press F9 to choose from a list.",
    "Enter the serial number of the program or user ID number",
    "Enter a N for NEW or U for UPGRADE",
    "Press <SPACE> to select disk size",
    "Where did you buy the program?",
    "Enter C for Commercial, S for Shareware, P for Public Domain, F for Freeware",
    "Press <SPACE> to select YES or NO",
    "Enter the name of the writer or publisher of the program or press F9",
    "Press Ctrl-Home to edit comments for this program"};

void TitleHelp() {
  int n = CurrentGet();
  ClearToEnd(1, 25);
  if (n >= 1 && n <= 18) WriteAt(1, 25, PadRight(kTitleHelp[n - 1], 76));
}

void NotFoundInList() {
  Beep();
  ClearToEnd(1, 25);
  PushColors();
  SetNormalAttr(MakeAttr(4, 7));
  WriteAt(5, 25, kNotFoundInList);
  PopColors();
}

void ShowCategoryDescription() {
  WriteAt(28, 7, Catalogue().category.descriptio.Str());
}

// Re-reads the current record after an abandoned form, or blanks the buffer of an
// empty table. The re-read also runs the relation, so the category table is back on
// the title's own code after a look-up moved it.
void RereadOrClear() {
  if (RecCount() > 0)
    SKIP(0);
  else
    ClearRecord();
}

// The duplicate check of the code or company field when adding.
void DuplicateCheck(const char* message) {
  if (RecCount() == 0) return;
  int32_t remembered = RecNo();
  FIND(UpperStr(EditBuffer()));
  if (Found()) {
    SetValidOK(false);
    Beep();
    MessageBox(message, MessageMode(kMessageScroll));
  }
  ReturnToRecord(remembered);
}
void DuplicateCategory() {
  DuplicateCheck(kDuplicateCategory);
}
void DuplicateCompany() {
  DuplicateCheck(kDuplicateCompany);
}

// F9 stays installed after the titles form (the key table is shared by every form), so
// it acts only while the titles table is current: in the publisher form GET 4 is the
// city and GET 14 the notes.
void F9Routine() {
  if (SelectedArea() != kTitleArea) return;
  uint8_t n = CurrentGet();
  uint8_t remembered = SelectedArea();
  if (n == 4) {
    Select(kCategoryArea);
    CategoryList();
  } else if (n == 14 || n == 17) {
    Select(kPublisherArea);
    CompanyList();
  } else {
    return;
  }
  Select(remembered);
}

void CategoryLookup() {
  if (EditBuffer() == "  ") return;
  uint8_t remembered = SelectedArea();
  Select(kCategoryArea);
  FIND(EditBuffer());
  if (!Found()) {
    NotFoundInList();
    CategoryList();
  }
  Select(remembered);
  // A refused code matches no category: the list or an abandoned add left the
  // category table on some other record, whose description does not belong here.
  if (ValidOK())
    ShowCategoryDescription();
  else
    ClearToEnd(28, 7);
}

void CompanyLookup() {
  if (EditBuffer() == std::string(30, ' ')) return;
  uint8_t remembered = SelectedArea();
  Select(kPublisherArea);
  FIND(UpperStr(EditBuffer()));
  if (!Found()) {
    NotFoundInList();
    CompanyList();
  }
  Select(remembered);
}

// Steps 6 and 7 of every form: run the GETs and write the copy back when accepted.
// Returns true when something was written; otherwise the current record is read again.
//
// The copy is compared with what the form started from, not with the buffer: the
// duplicate check of an add goes back to the record the screen stood on, which reads
// that record into the buffer, so a blank copy would always "differ" from it.
template <typename Record>
bool RunForm(Record& buffer, Record& copy, bool add) {
  Record started;
  std::memcpy(&started, &copy, sizeof(Record));
  ReadGets();
  bool accepted = GetExitCode() <= 0;
  bool changed = std::memcmp(&started, &copy, sizeof(Record)) != 0;
  if (accepted && changed && add && RecCount() >= kMostCatalogueRecords) {
    Beep();
    MessageBox(kCatalogueFull, MessageMode(kMessageScroll));
    accepted = false;
  }
  if (accepted && changed) {
    std::memcpy(&buffer, &copy, sizeof(Record));
    if (add)
      Append();
    else
      Replace();
    return true;
  }
  RereadOrClear();
  return false;
}

// Steps 1 and 4: the status line, the copy, and edit turning into add.
template <typename Record>
int BeginForm(int mode, Record& buffer, Record& copy) {
  if (mode == kFormEdit && (RecCount() == 0 || RecCount() < RecNo())) mode = kFormAdd;
  if (mode == kFormAdd) ClearRecord();
  DrawStatusLine();
  std::memcpy(&copy, &buffer, sizeof(Record));
  return mode;
}

void EndDisplay() {
  DrawGets(GetLook::kGet);
  ClearGets();
}

void PlaceCompanyFields(PublisherRecord& p, int col, int first_row, bool add,
                        const char* const labels[13]) {
  Field(col, first_row, labels[0], Var(p.company), kGetString, 30);
  if (add) SetValid(DuplicateCompany);
  Field(col, first_row + 1, labels[1], Var(p.contact), kGetString, 20);
  Field(col, first_row + 2, labels[2], Var(p.address), kGetString, 25);
  Field(col, first_row + 3, labels[3], Var(p.city), kGetString, 20);
  Field(col, first_row + 4, labels[4], Var(p.state), kGetString, 2, "@!");
  Field(col, first_row + 5, labels[5], Var(p.country), kGetString, 25);
  Field(col, first_row + 6, labels[6], Var(p.zip), kGetString, 10);
  Field(col, first_row + 7, labels[7], Var(p.phone), kGetString, 12);
  Field(col, first_row + 8, labels[8], Var(p.bbs_phone), kGetString, 12);
  Field(col, first_row + 9, labels[9], Var(p.fax), kGetString, 12);
  Field(col, first_row + 10, labels[10], Var(p.cust_serv), kGetString, 12);
  Field(col, first_row + 11, labels[11], Var(p.cis_id), kGetString, 10);
  Field(col, first_row + 12, labels[12], Var(p.cis_forum), kGetString, 15);
}

const char* const kPublisherLabels[13] = {
    "Company....:", "Contact....:", "Address....:", "City.......:", "State......:",
    "Country....:", "Zip........:", "Phone......:", "BBS Phone..:", "FAX........:",
    "Cust Serv..:", "CIS ID.....:", "CIS Forum..:"};
const char* const kAddCompanyLabels[13] = {
    "Company....:", "Contact....:", "Address....:", "City.......:", "State......:",
    "Country....:", "Zip........:", "Tech Supprt:", "BBS Phone..:", "FAX Number.:",
    "Cust Serv..:", "CIS ID.....:", "CIS Forum..:"};

}  // namespace

void ReturnToRecord(int32_t n) {
  if (n >= 1 && n <= RecCount()) {
    GO(n);
    return;
  }
  NonFatalErrors guard;
  GO(RecCount() + 1);
  ClearError();
}

void TitlesForm(int mode) {
  CatalogueState& c = Catalogue();
  mode = BeginForm(mode, c.title, c.title_copy);
  SetKey(kF9, F9Routine);
  TitleRecord& t = c.title_copy;
  struct Row {
    int row;
    const char* label;
    GetVar var;
    uint8_t type;
    int width;
    const char* picture;
  };
  // The record buffers are packed: a number or memo field is bound by its address and
  // size (the forms copy it with memcpy), never through a reference, which would need
  // an aligned field.
  const Row rows[18] = {
      {3, "Title...........:", Var(t.title), kGetString, 25, nullptr},
      {5, "Disk ID.........:", Var(t.disk_id), kGetString, 6, nullptr},
      {6, "Description.....:", Var(t.descriptio), kGetString, 30, nullptr},
      {7, "Category........:", Var(t.code), kGetString, 2, "@!"},
      {8, "Version.........:", Var(t.version), kGetString, 5, nullptr},
      // Date GETs: checked when left, with the template of the date format (for the
      // default format exactly "99/99/9999").
      {9, "Date Purchased..:", Var(t.date_purch), kGetDate, 10, nullptr},
      {10, "Date Received...:", Var(t.date_rcvd), kGetDate, 10, nullptr},
      {11, "Support Period..:", Var(t.support), kGetString, 10, nullptr},
      {12, "Quantity........:", GetVar(&t.qty, sizeof t.qty), kGetLong, 3, nullptr},
      {13, "Cost............:", GetVar(&t.cost, sizeof t.cost), kGetReal, 9, nullptr},
      {14, "Serial Number...:", Var(t.serial_no), kGetString, 20, nullptr},
      {15, "New Or Upgrade..:", Var(t.new_or_upg), kGetString, 1, "@!"},
      {16, "Disk Size.......:", Var(t.disk_size), kGetString, 5, "@M 5.25\";3.5\" ;BOTH "},
      {17, "Vendor..........:", Var(t.vendor), kGetString, 30, nullptr},
      {18, "Type............:", Var(t.type), kGetString, 1, "@!"},
      {19, "Copy Protected?.:", Var(t.copy_prot), kGetString, 3, "@M NO;YES"},
      {20, "Company.........:", Var(t.publisher), kGetString, 30, nullptr},
      {21, "Comments........:", GetVar(&t.comments, sizeof t.comments), kGetMemo, 10, nullptr},
  };
  for (int i = 0; i < 18; ++i) {
    const Row& r = rows[i];
    Field(6, r.row, r.label, r.var, r.type, r.width, r.picture);
    SetWhen(TitleHelp);
    if (i == 3) {
      SetValid(CategoryLookup);
      ShowCategoryDescription();
    } else if (i == 13 || i == 16) {
      SetValid(CompanyLookup);
    }
  }
  if (mode == kFormDisplay) return EndDisplay();
  if (mode == kFormAdd) ClearToEnd(28, 7);
  RunForm(c.title, c.title_copy, mode == kFormAdd);
  ClearToEnd(1, 25);
}

void CategoryForm(int mode) {
  CatalogueState& c = Catalogue();
  mode = BeginForm(mode, c.category, c.category_copy);
  Field(6, 5, "Code........:", Var(c.category_copy.code), kGetString, 2, "@!");
  if (mode == kFormAdd) SetValid(DuplicateCategory);
  Field(6, 6, "Description.:", Var(c.category_copy.descriptio), kGetString, 20);
  if (mode == kFormDisplay) return EndDisplay();
  RunForm(c.category, c.category_copy, mode == kFormAdd);
}

void PublisherForm(int mode) {
  CatalogueState& c = Catalogue();
  mode = BeginForm(mode, c.publisher, c.publisher_copy);
  PlaceCompanyFields(c.publisher_copy, 6, 4, mode == kFormAdd, kPublisherLabels);
  Field(6, 17, "Notes......:", GetVar(&c.publisher_copy.notes, sizeof c.publisher_copy.notes),
        kGetMemo, 10);
  if (mode == kFormDisplay) return EndDisplay();
  RunForm(c.publisher, c.publisher_copy, mode == kFormAdd);
}

void ShowForm(int mode) {
  switch (SelectedArea()) {
    case kCategoryArea:
      return CategoryForm(mode);
    case kPublisherArea:
      return PublisherForm(mode);
    default:
      return TitlesForm(mode);
  }
}

void CategoryList() {
  CatalogueState& c = Catalogue();
  SetPickList(53, 5, 80, 15, 2, "Codes");
  GoTop();
  int32_t chosen = PickList(
      [&c](int32_t count) {
        SKIP(count);
        return " " + c.category.code.Str() + "  " + c.category.descriptio.Str();
      },
      1, RecCount(), 0);
  if (chosen > 0) {
    GO(chosen);
    EditBuffer() = c.category.code.Str();
    SetValidOK(true);
    ClearToEnd(1, 25);
    return;
  }
  SetValidOK(false);
  if (MessageBox(kAddCategoryNow, kYesNo) != 'Y') return;
  ClearRecord();
  std::memcpy(&c.category_copy, &c.category, sizeof(CategoryRecord));
  DrawBox(39, 8, 74, 11, 129, "Add Category");
  Field(40, 9, "Code........:", Var(c.category_copy.code), kGetString, 2, "@!");
  SetValid(DuplicateCategory);
  Field(40, 10, "Description.:", Var(c.category_copy.descriptio), kGetString, 20);
  if (RunForm(c.category, c.category_copy, true)) {
    EditBuffer() = c.category.code.Str();
    SetValidOK(true);
  }
  for (int row = 8; row <= 12; ++row) ClearToEnd(39, row);
}

void CompanyList() {
  CatalogueState& c = Catalogue();
  SetPickList(45, 5, 78, 15, 2, "Companies");
  GoTop();
  int32_t chosen = PickList(
      [&c](int32_t count) {
        SKIP(count);
        return " " + c.publisher.company.Str();
      },
      1, RecCount(), 0);
  if (chosen > 0) {
    GO(chosen);
    EditBuffer() = c.publisher.company.Str();
    SetValidOK(true);
    ClearToEnd(1, 25);
    return;
  }
  SetValidOK(false);
  if (MessageBox(kAddRecordNow, kYesNo) != 'Y') return;
  PushWindow(34, 3, 80, 18);
  ClearRecord();
  DrawBox(34, 3, 78, 17, 129, "Add Company");
  std::memcpy(&c.publisher_copy, &c.publisher, sizeof(PublisherRecord));
  PlaceCompanyFields(c.publisher_copy, 35, 4, true, kAddCompanyLabels);
  if (RunForm(c.publisher, c.publisher_copy, true)) {
    EditBuffer() = c.publisher.company.Str();
    SetValidOK(true);
  }
  PopWindow();
}

}  // namespace qv
