// The fixture of the table engine's tests: the platform fixture, then the error
// state, the country settings (fixed to the defaults: MM/DD/YY, ".", two-digit years,
// century 2000, whatever the machine's locale) and the table engine. The pass-through
// file system for fault tests comes with it (tests/support/pass_through_files.h).
#pragma once

#include <string>

#include "platform/dos_files.h"
#include "table/country.h"
#include "table/errors.h"
#include "table/table_init.h"
#include "tests/support/kit_test.h"
#include "tests/support/pass_through_files.h"

namespace qv::test {

class TableTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    InitTableKit();
    SetCountry(CountryFor(1));
    CenturyOff();
    SetCurrentCentury(2000);
  }
};

}  // namespace qv::test
