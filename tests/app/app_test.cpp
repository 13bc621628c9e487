/*
 * Drives the application in tests through a simulated screen and keyboard. Setting up starts the
 * subsystems with a fixed country; a test then writes its tables, queues input and calls Start,
 * while the started fixture has already written the standard tables and started. Small helpers
 * hand keys and text to the headless console and read rows, cells and attributes back from it.
 * StartUntilItEnds relies on the program's end arriving as a ProgramEnded exception.
 */
#include "tests/support/app_test.h"

#include "app/record_screen.h"
#include "app/startup.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/kit_reset.h"
#include "table/country.h"
#include "table/work_areas.h"

namespace qv::test {

void CatalogueTest::SetUp() {
  PlatformTest::SetUp();
  InitSubsystems();
  SetCountry(CountryFor(1));
}

// Allows a second run within one test. The screen, console and terminator are set up again after
// KitReset and before InitSubsystems; no tables are written here.
void CatalogueTest::Restart(const headless::Options& screen) {
  KitReset();
  headless::Install(screen);
  con::ResetConsole();
  UseThrowingTerminator();
  InitSubsystems();
  SetCountry(CountryFor(1));
}

std::string CatalogueTest::PadTo(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string CatalogueTest::RTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void StartedCatalogueTest::SetUp() {
  CatalogueTest::SetUp();
  WriteStandardCatalogue();
  Start();
}

void StartedCatalogueTest::Run(uint8_t area) {
  Select(area);
  RecordScreen();
}

// The rows agree with each other: each title's code is in CATEGORY, and its vendor and publisher
// are companies in PUBLISH. Titles are out of order and mix "beta" with "Beta", so sorting and
// case show in results.
void CatalogueTest::WriteStandardCatalogue() {
  WriteTable("CATEGORY.DBF", CategoryFields(),
             {CategoryRow("WP", "Word processing"), CategoryRow("AC", "Accounting"),
              CategoryRow("DB", "Database managers"), CategoryRow("CM", "Communications")});
  WriteTable(
      "PRGLIB.DBF", TitleFields(),
      {TitleRow("Quillpoint Writer", "WP", "4.0", "Westbrook Mail Order", "Halvorsen Softworks",
                "A001"),
       TitleRow("beta Ledger", "AC", "2.1", "Halvorsen Softworks", "Halvorsen Softworks", "B002"),
       TitleRow("Beta Base", "DB", "1.0", "Bright Meadow Systems", "Bright Meadow Systems", "C003"),
       TitleRow("Comet Term", "CM", "3.0", "Westbrook Mail Order", "Bright Meadow Systems", "A004"),
       TitleRow("Abacus Books", "AC", "1.5", "Westbrook Mail Order", "Halvorsen Softworks",
                "D005")});
  WriteTable("PUBLISH.DBF", PublisherFields(),
             {PublisherRow("Halvorsen Softworks", "Portland"),
              PublisherRow("Bright Meadow Systems", "Cambridge"),
              PublisherRow("Westbrook Mail Order", "Boston")});
}

void CatalogueTest::Start(const std::string& first_parameter) {
  StartUp(first_parameter);
}

int CatalogueTest::StartUntilItEnds() {
  try {
    Start();
  } catch (const ProgramEnded& e) {
    return e.code;
  }
  // Start returned, so the program did not end during startup.
  return -1;
}

void CatalogueTest::Key(uint8_t ch) {
  headless::PushKey(ch);
}
void CatalogueTest::Ext(uint8_t scan) {
  headless::PushExtended(scan);
}
void CatalogueTest::Type(const std::string& text) {
  headless::PushText(text);
}
void CatalogueTest::Enter() {
  headless::PushKey(13, 0x1C);
}
void CatalogueTest::Esc() {
  headless::PushKey(27, 0x01);
}
void CatalogueTest::Then(std::function<void()> fn) {
  headless::PushAction(std::move(fn));
}

std::string CatalogueTest::Row(int row) {
  return headless::RowText(row);
}
std::string CatalogueTest::Text(int col, int row, int len) {
  return headless::TextAt(col, row, len);
}
uint8_t CatalogueTest::Attr(int col, int row) {
  return headless::AttrAt(col, row);
}

}  // namespace qv::test
