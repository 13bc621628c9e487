// The fixture of the data-entry forms' tests: the table fixture (default country,
// two-digit years), then the screen kit and the forms, with an audible beep so that
// refusals can be counted on the headless speaker.
#pragma once

#include <cstring>
#include <string>

#include "forms/forms.h"
#include "platform/headless.h"
#include "screen/screen_init.h"
#include "screen/screen_output.h"
#include "table/country.h"
#include "tests/support/table_test.h"

namespace qv::test {

class FormsTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    InitScreen();
    InitForms();
    SetBeep(550, 1, 1);
  }

  // A length-prefixed text variable of capacity N holding `text`.
  template <size_t N>
  static void SetText(uint8_t (&buf)[N], const std::string& text) {
    SetVarText(GetVar::Text(buf), text);
  }
  template <size_t N>
  static std::string Text(uint8_t (&buf)[N]) {
    return VarText(GetVar::Text(buf));
  }
  // Cursor position, 1-based screen column and row.
  static std::pair<int, int> Cursor() {
    int c, r;
    pc::GetCursorPos(c, r);
    return {c + 1, r + 1};
  }
};

}  // namespace qv::test
