// The fixture of the screen kit's tests: the table fixture, then the whole screen kit,
// with helpers that read the cell buffer back.
#pragma once

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/pc.h"
#include "screen/screen_init.h"
#include "tests/support/table_test.h"

namespace qv::test {

class ScreenTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    InitScreen();
  }

  // Every cell of the screen, for comparing whole screens.
  static std::vector<pc::Cell> Snapshot() {
    const pc::Cell* v = pc::VideoMemory();
    return std::vector<pc::Cell>(v, v + pc::ScreenRows() * pc::kColumns);
  }

  // Fills the screen with a pattern of characters in one attribute, so a test can tell
  // cells that were written from cells that were not.
  static void FillScreen(uint8_t attr) {
    pc::Cell* v = pc::VideoMemory();
    for (int i = 0; i < pc::ScreenRows() * pc::kColumns; ++i)
      v[i] = {static_cast<uint8_t>('a' + i % 26), attr};
  }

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
