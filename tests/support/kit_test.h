// The fixture every kit test starts from: the whole kit reset, a fresh headless
// backend, a throwing terminator (a fatal error becomes ProgramEnded), errors fatal,
// and a fresh temporary working directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/console.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/kit_reset.h"
#include "tests/support/temp_dir.h"

namespace qv::test {

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KitReset();
    headless::Install();
    con::ResetConsole();
    UseThrowingTerminator();
    // The old directory goes first: it changes back to the directory it was made in, so
    // a test that sets up again still ends in a fresh directory of its own.
    dir_.reset();
    dir_ = std::make_unique<TempDir>();
  }
  void TearDown() override {
    KitReset();
    dir_.reset();
  }
  std::unique_ptr<TempDir> dir_;
};

}  // namespace qv::test
