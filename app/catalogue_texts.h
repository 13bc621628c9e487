// The catalogue's own texts: messages, labels, menu items and description lines.
//
// They are kept together so that a screen and its description routine cannot drift
// apart; each is used exactly as written (case, blanks and dots matter).
#pragma once

namespace qv {

// ---- program ----
inline constexpr const char* kProductName = "QUILVARA";
// VersionText in command_line.cpp spells the same number in its own literal, so a new version
// means changing both.
inline constexpr const char* kVersionText = "version 1.20";
inline constexpr const char* kCommentsWindowTitle =
    "Comments................Press CTRL-END to save & quit";
inline constexpr const char* kBrowseWindowTitle = "Press <ESC> or <Enter> to exit";
// OpenTable shows this for any failure to open the table that is neither a file in use nor a
// layout the engine does not write. A semicolon separates the lines of the box. StopWith turns it
// into a sentence break for standard error: after a full stop or colon it adds just a blank, so
// "found....;Please" becomes "found.... Please"; after another character it adds ". ".
inline constexpr const char* kMissingCategory =
    "Database File CATEGORY.DBF not found....;Please restore the file before running the "
    "program";
inline constexpr const char* kMissingTitles =
    "Database File PRGLIB.DBF not found....;Please restore the file before running the "
    "program";
// A table holding more records than its keys can number (stem + ".DBF" first).
inline constexpr const char* kTooManyRecords =
    " holds more than 999999 records....;The catalogue cannot index so many;Please reduce "
    "the file before running the program";
// Adding to a table that holds kMostCatalogueRecords.
inline constexpr const char* kCatalogueFull =
    "This file holds 999999 records, the most the catalogue can index....;The record was "
    "not added";
// Publishers are opened last, so by the time this appears the category and title indexes are
// already open and may have been rebuilt.
inline constexpr const char* kMissingPublishers =
    "Database File PUBLISH.DBF not found....;Please restore the file before running the "
    "program";

// ---- main menu ----
inline constexpr const char* kMainMenuTitle = " MAIN MENU ";
inline constexpr const char* kMainItems[6] = {"Titles",     "Categories", "Publishers",
                                              "Data_Files", "Reports",    "Quit"};
// Entry i describes kMainItems[i], so both arrays must be reordered together: entry 3, "Rebuild
// index files", belongs to Data_Files.
inline constexpr const char* kMainDescriptions[6] = {
    "Add, Edit, Browse Software Programs",      "Add, Edit, Browse Software Categories",
    "Add, Edit, Browse Publishers and Vendors", "Rebuild index files",
    "Print Reports to Screen, Printer or file", "End Program and Return to DOS"};

// ---- data files menu ----
inline constexpr const char* kDataFilesTitle = " DATA FILES ";
inline constexpr const char* kDataItems[5] = {"Reindex Titles", "Reindex Categories",
                                              "Reindex Publishers", "Pack Comments File", "Quit"};
inline constexpr int kDataHotColumns[5] = {61, 61, 61, 55, 52};
inline constexpr const char* kRebuildIndexes = "Rebuild corrupted indexes";
inline constexpr const char* kRemoveWasted = "Remove wasted space in comments file";
inline constexpr const char* kReturnToMain = "Return to Main Menu";
inline constexpr const char* kAreYouSure = "Are You Sure?";
// Passed as MessageBox's second argument. CategoryList and CompanyList go on to their add form
// only when the result is 'Y', so the button names and those tests must stay in step.
inline constexpr const char* kYesNo = "BUTTONS=Yes No";
// Starts at the percent sign because the figure goes in front: 12 gives "12% of the comments file
// is wasted space."
inline constexpr const char* kWastedSpace =
    "% of the comments file is wasted space. Pack comments?";
inline constexpr const char* kPackingComments = "Packing Comments File...";

// ---- record screen ----
inline constexpr const char* kCommandBar =
    " Next Previous Top Bottom Search Find Limit Edit Add Del View Report Clean Quit";
inline constexpr const char* kIndexHint = "Press  F10  to change Index ";
inline constexpr const char* kDatabaseEmpty = "Database is empty... ";
inline constexpr const char* kLocatingFilter = "Locating first record which matches filter...";
inline constexpr const char* kNoFilterMatch = "No records contain the specified string...";
inline constexpr const char* kSearchPrompt =
    " Enter string to locate (all fields will be searched): ";
inline constexpr const char* kContinueSearching = "Continue searching?";
inline constexpr const char* kRemoveDeleted = "Remove all records marked as deleted?";
inline constexpr const char* kRemovingDeleted = "Removing deleted records.";
inline constexpr const char* kDeletedMark = "DELETED";
// Shown by ViewNotAvailable, the routine ViewHook holds until a real browse command replaces it.
inline constexpr const char* kViewNotAvailable = "Browsing the table is not available yet.";
inline constexpr const char* kReportNotAvailable = "Reports are not available yet.";
// Entry n - 1 belongs to Order n of catalogue_records.h: kByVendor is 3, and entry 2 names VENDOR.
// Renumbering the Orders means reordering this array.
inline constexpr const char* kIndexChanged[5] = {
    "Index has been changed to TITLE....", "Index has been changed to CATEGORY CODE...",
    "Index has been changed to VENDOR....", "Index has been changed to DISK ID...",
    "Index has been changed to PUBLISHER..."};

// ---- View: the browse command of each table and Order, passed exactly as written ----
inline constexpr const char* kBrowseCategories =
    R"(fields [CODE DESCRIPTIO "DESCRIPTION"] NoModify)";
// Laid out by Order like kIndexChanged, each entry leading with the field its index sorts on:
// kByDiskId is 4, and entry 3 begins with DISK_ID. The names in brackets must match the fields of
// PRGLIB.DBF. A DBF field name holds at most ten characters, hence DESCRIPTIO with the whole word
// quoted after it. Raw string literals let those quotes stand without escapes.
inline constexpr const char* kBrowseTitles[5] = {
    R"(fields [TITLE VERSION "VERS" DISK_ID "ID" DESCRIPTIO  "DESCRIPTION" CODE DATE_PURCH "PURCHASED"  DATE_RCVD "RECEIVED" SUPPORT QTY COST SERIAL_NO "SERIAL NO"  NEW_OR_UPG "N/U" DISK_SIZE "SIZE" VENDOR TYPE COPY_PROT "CP"  PUBLISHER ] NoModify)",
    R"(fields [CODE TITLE VERSION "VERS" DISK_ID "ID"  DESCRIPTIO "DESCRIPTION" DATE_PURCH "PURCHASED"  DATE_RCVD "RECEIVED" SUPPORT QTY COST SERIAL_NO "SERIAL NO"  NEW_OR_UPG "N/U" DISK_SIZE "SIZE" VENDOR TYPE COPY_PROT "CP"  PUBLISHER ] NoModify)",
    R"(fields [VENDOR TITLE VERSION "VERS" DISK_ID "ID"  DESCRIPTIO "DESCRIPTION" CODE DATE_PURCH "PURCHASED"  DATE_RCVD "RECEIVED" SUPPORT QTY COST SERIAL_NO "SERIAL NO"  NEW_OR_UPG "N/U" DISK_SIZE "SIZE" TYPE COPY_PROT "CP"  PUBLISHER ] NoModify)",
    R"(fields [DISK_ID "ID" TITLE VERSION "VERS"  DESCRIPTIO "DESCRIPTION" CODE DATE_PURCH "PURCHASED"  DATE_RCVD "RECEIVED" SUPPORT QTY COST SERIAL_NO "SERIAL NO"  NEW_OR_UPG "N/U" DISK_SIZE "SIZE" TYPE COPY_PROT "CP"  PUBLISHER ] NoModify)",
    R"(fields [PUBLISHER DISK_ID "ID" TITLE VERSION "VERS"  DESCRIPTIO "DESCRIPTION" CODE DATE_PURCH "PURCHASED"  DATE_RCVD "RECEIVED" SUPPORT QTY COST SERIAL_NO "SERIAL NO"  NEW_OR_UPG "N/U" DISK_SIZE "SIZE" TYPE COPY_PROT "CP"  ] NoModify)",
};
// Carries no field list because the program reaches the publisher fields by position and the table
// file may name them freely; a list here would tie it to fixed names.
inline constexpr const char* kBrowsePublishers = "nomodify";

// ---- entry forms ----
inline constexpr const char* kNotFoundInList = "Not found in list...";
// Asked when the category list closes without a choice. The field is already marked as refused by
// then, and it becomes valid only if the user answers yes and the new category is really written.
inline constexpr const char* kAddCategoryNow = "Add a new category now?";
// The same question for the company list, which serves both the Vendor and the Company field of
// the titles form.
inline constexpr const char* kAddRecordNow = "Add a new record now?";
// DuplicateCheck marks the field as refused before showing this, then returns to the record the
// screen stood on, because its search moved the table.
inline constexpr const char* kDuplicateCategory = "Cannot add duplicate Category Code...";
inline constexpr const char* kDuplicateCompany = "Cannot add duplicate Company.....";

}  // namespace qv
