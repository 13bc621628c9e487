// The fixture of the screen kit's tests: the table fixture, then the whole screen kit,
// with helpers that read the cell buffer back.
#pragma once

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/pc.h"
#include "screen/screen_init.h"
#include "tests/support/screen_cells.h"
#include "tests/support/table_test.h"

namespace qv::test {

class ScreenTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    InitScreen();
  }

  // Whole-screen reads and fills (tests/support/screen_cells.h), as members so that
  // tests outside qv::test reach them.
  static std::vector<pc::Cell> Snapshot() { return test::Snapshot(); }
  static void FillScreen(uint8_t attr) { test::FillScreen(attr); }

  // Re-installs the headless backend with other options and restarts the screen kit.
  static void Reinstall(const headless::Options& opt) {
    ShutdownScreen();
    headless::Install(opt);
    InitScreen();
  }

  static std::string Text(int col, int row, int len) { return headless::TextAt(col, row, len); }
  static uint8_t Ch(int col, int row) { return headless::CharAt(col, row); }
  static uint8_t Attr(int col, int row) { return headless::AttrAt(col, row); }
};

// Scan codes for scripting extended keys.
constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kHome = 0x47, kEnd = 0x4F,
                  kPgUp = 0x49, kPgDn = 0x51, kShiftTab = 0x0F, kF10 = 0x44;

}  // namespace qv::test
