// Frames for the terminal renderer's tests (the byte checks and the check against a
// terminal emulator): a blank frame and text put into one. Header-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pc.h"
#include "platform/screen_render.h"

namespace qv::test {

// A frame of `rows` rows of blanks in one attribute, cursor at the top left.
inline term::Frame Blank(int rows = 25, uint8_t attr = 0x07) {
  term::Frame f;
  f.rows = rows;
  f.cells.assign(static_cast<size_t>(rows) * pc::kColumns, pc::Cell{' ', attr});
  return f;
}

// Text in one attribute from 0-based (col, row); what passes column 80 is cut.
inline void Put(term::Frame& f, int col, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && col + i < pc::kColumns; ++i)
    f.cells[static_cast<size_t>(row) * pc::kColumns + col + i] =
        pc::Cell{static_cast<uint8_t>(text[i]), attr};
}

}  // namespace qv::test
