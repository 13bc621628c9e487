// The fixture of the catalogue's tests: the platform fixture, every subsystem brought
// up as the program's entry does it (US date layout whatever the machine's locale),
// small catalogue tables written into the test's working directory, and helpers that
// script keys and read the headless screen back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "tests/app/catalogue_files.h"
#include "tests/support/kit_test.h"
#include "tests/support/screen_cells.h"

namespace qv::test {

// Scan codes of the keys the tests press.
constexpr uint8_t kScanUp = 0x48, kScanDown = 0x50, kScanLeft = 0x4B, kScanRight = 0x4D,
                  kScanPgUp = 0x49, kScanPgDn = 0x51, kScanHome = 0x47, kScanEnd = 0x4F,
                  kScanF9 = 0x43, kScanF10 = 0x44;

class CatalogueTest : public PlatformTest {
 protected:
  void SetUp() override;

  // The standard small catalogue: categories WP AC DB CM, five titles, three
  // publishers (see the .cpp for the values).
  void WriteStandardCatalogue();
  // Start-up steps 1-18 on the tables in the working directory.
  void Start(const std::string& first_parameter = "");
  // Start for a start-up that ends the program: its exit code, -1 when it returned.
  int StartUntilItEnds();
  // Ends the running catalogue as a kit reset does (tables and indexes closed) and
  // brings the subsystems up again on a fresh headless screen, ready for another Start.
  void Restart(const headless::Options& screen = {});

  // ---- script ----
  static void Key(uint8_t ch);
  static void Ext(uint8_t scan);
  static void Type(const std::string& text);
  static void Enter();
  static void Esc();
  // Runs fn when the script reaches this point.
  static void Then(std::function<void()> fn);

  // ---- screen ----
  static std::string Row(int row);
  static std::string Text(int col, int row, int len);
  static uint8_t Attr(int col, int row);
  // Whether some row of the screen holds the text (tests/support/screen_cells.h).
  static bool ScreenHas(const std::string& text) { return test::ScreenHas(text); }
  // The text blank-padded on the right to `width`.
  static std::string PadTo(const std::string& text, size_t width);
  // The text without its trailing blanks.
  static std::string RTrimmed(std::string text);
};

// The standard catalogue written and started, for tests that run a table's record
// screen on scripted keys.
class StartedCatalogueTest : public CatalogueTest {
 protected:
  void SetUp() override;
  // Runs the record screen of a table on the scripted keys (the script must end it).
  static void Run(uint8_t area);
};

}  // namespace qv::test
