#include "app/catalogue_tables.h"

#include "app/catalogue_state.h"
#include "app/catalogue_texts.h"
#include "app/key_makers.h"
#include "index/index_build.h"
#include "index/index_sets.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/pc.h"
#include "platform/terminal_backend.h"
#include "screen/message_box.h"
#include "screen/progress_box.h"
#include "table/errors.h"
#include "table/in_use.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "table/write_refusal.h"

namespace qv {
namespace {

const IndexSpec kIndexes[] = {
    {"CATEGORY", kCategoryArea, 1, "Indexing category datafile", CategoryKeyMaker},
    {"PRGLIB", kTitleArea, kByTitle, "Indexing titles datafile", TitleKeyMaker},
    {"CATSORT", kTitleArea, kByCategory, "Indexing categories", CategorySortKeyMaker},
    {"VENDOR", kTitleArea, kByVendor, "Indexing by company", VendorKeyMaker},
    {"TPUB", kTitleArea, kByPublisher, "Indexing titles by publisher", TitlePublisherKeyMaker},
    {"DISKID", kTitleArea, kByDiskId, "Indexing by disk ID", DiskIdKeyMaker},
    {"PUBLISH", kPublisherArea, 1, "Indexing publisher datafile", PublisherKeyMaker},
};

// Shows a message box that waits for any key and ends the program. Putting the
// terminal back clears the box away, so the message is said once more on standard
// error, where it stays on the terminal after the program.
[[noreturn]] void StopWith(const std::string& message, int exit_code) {
  ClearError();
  MessageBox(message, MessageMode(kMessageScroll));
  // The box's lines, one sentence after another.
  std::string line = "quilvara: ";
  for (char c : message) {
    if (c != ';') {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += line.back() == '.' || line.back() == ':' ? " " : ". ";
    }
  }
  RestoreTerminalAndSay(line);
  ExitProgram(exit_code);
}

// When the last failure was a file held by another program: says which file (and
// which process, where the system tells it) and ends the program with 214, before
// anything of this catalogue is written or built.
void StopWhenInUse() {
  if (ErrorCode() != 214 || LastFileInUse().file.empty()) return;
  const FileInUse& f = LastFileInUse();
  StopWith(InUseText(BaseFileName(f.file), f.pid, ";"), 214);
}

// When the last failure was a table or memo file of a layout the engine does not write
// (a dBASE IV memo file, say): names it and its format and ends the program with 1, before
// anything of this catalogue is written or built.
void StopWhenNotWritten() {
  if (ErrorCode() != kNotWrittenHere || LastWriteRefusal().empty()) return;
  // "NAME is FORMAT:" on a line of its own: the box cuts its lines to 76 columns.
  std::string message = LastWriteRefusal() + ". Nothing was changed.";
  const size_t colon = message.rfind(": read-only here");
  if (colon != std::string::npos) message[colon + 1] = ';';
  StopWith(message, 1);
}

// A table larger than its keys can number stops the program with its message before
// any of its indexes is opened or built, so no index file is touched.
void RefuseTooManyRecords(const char* stem) {
  if (RecCount() <= kMostCatalogueRecords) return;
  StopWith("Database File " + std::string(stem) + ".DBF" + kTooManyRecords, 1);
}

// Opens a table in its area with errors not fatal; on failure shows the message and
// ends the program.
void OpenTable(uint8_t area, const char* stem, void* buffer, uint16_t size,
               const char* missing_message) {
  Select(area);
  {
    NonFatalErrors guard;
    USE(stem, buffer, size);
  }
  if (ErrorCode() != 0) {
    StopWhenInUse();
    StopWhenNotWritten();
    StopWith(missing_message, 0);
  }
  RefuseTooManyRecords(stem);
}

// Reads the table's last record and goes back: a table cut short, or whose header
// claims more records than the file holds, fails here with its own error before any
// index is rebuilt from it.
void ProbeLastRecord() {
  const int32_t count = RecCount();
  if (count == 0) return;
  const int32_t here = RecNo();
  GoRecord(count);
  if (ErrorCode() == 0) GoRecord(here);
}

void OpenAreaIndexes(uint8_t area) {
  for (const IndexSpec& s : kIndexes)
    if (s.area == area) OpenOrBuild(WithFieldsRead(s.key_maker), s.stem, s.order, s.building_text);
}

}  // namespace

const IndexSpec* CatalogueIndexes(int& count) {
  count = int(sizeof kIndexes / sizeof kIndexes[0]);
  return kIndexes;
}

void OpenOrBuild(const KeyMaker& key_maker, const std::string& stem, uint8_t order,
                 const std::string& building_text) {
  // The engine's write-through caches change nothing but speed, so the indexes are
  // opened with them.
  const std::string options = stem + ".IND";
  int code = 0;
  std::string text;
  bool refused = false;
  {
    NonFatalErrors guard;
    Set_Index_To(key_maker, options, order);
    if (ErrorCode() == 0) return;
    StopWhenInUse();  // held, not missing: never built over
    code = ErrorCode();
    text = ErrorText();
    refused = IndexFileRefused();
    ClearError();
  }
  // Only a missing or damaged index is rebuilt. A table that cannot be read stops the
  // program with its own error, and every index stays as it is.
  if (!refused) {
    bool saved = ErrorsFatal();
    FatalErrorsOn();
    RaiseError(code, text);
    SetErrorsFatal(saved);
    return;
  }
  bool saved = ErrorsFatal();
  FatalErrorsOn();
  ProbeLastRecord();
  con::WriteLn();
  con::Write(building_text);
  pc::Refresh();
  Index_On(key_maker, stem + " NOCACHE");
  Set_Index_To(key_maker, options, order);
  SetErrorsFatal(saved);
}

void OpenCatalogueTables() {
  CatalogueState& c = Catalogue();
  // A table or memo file of a layout the engine does not write stops the program before
  // anything is written: no table is opened for writing, no index built.
  for (const char* stem : {"CATEGORY", "PRGLIB", "PUBLISH"}) {
    NonFatalErrors guard;
    if (!CheckTableWritable(stem, "USE")) StopWhenNotWritten();
  }
  OpenTable(kCategoryArea, "CATEGORY", &c.category, kCategoryRecordSize, kMissingCategory);
  OpenAreaIndexes(kCategoryArea);
  OpenTable(kTitleArea, "PRGLIB", &c.title, kTitleRecordSize, kMissingTitles);
  OpenAreaIndexes(kTitleArea);
  Set_Relation_To(TitleCategoryRelation);
  OpenTable(kPublisherArea, "PUBLISH", &c.publisher, kPublisherRecordSize, kMissingPublishers);
  OpenAreaIndexes(kPublisherArea);
}

void Reindex(uint8_t return_area) {
  OpenProgress();
  REINDEX();
  Select(return_area);
  CloseProgress();
}

}  // namespace qv
