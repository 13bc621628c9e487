// Test support: whole-screen reads and fills of the video memory, for the fixtures of
// every layer that draws on the screen (screen kit, forms, editor, browse). Header-only;
// the caller has the headless backend installed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/pc.h"

namespace qv::test {

// Every cell of the screen, for comparing whole screens.
inline std::vector<pc::Cell> Snapshot() {
  const pc::Cell* v = pc::VideoMemory();
  return std::vector<pc::Cell>(v, v + pc::ScreenRows() * pc::kColumns);
}

// Fills the screen with a pattern of characters in one attribute, so a test can tell
// cells that were written from cells that were not.
inline void FillScreen(uint8_t attr) {
  pc::Cell* v = pc::VideoMemory();
  for (int i = 0; i < pc::ScreenRows() * pc::kColumns; ++i)
    v[i] = {static_cast<uint8_t>('a' + i % 26), attr};
}

// Whether some row of the screen holds the text.
inline bool ScreenHas(const std::string& text) {
  for (int r = 1; r <= pc::ScreenRows(); ++r)
    if (headless::RowText(r).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace qv::test
