// Placing a GET: SayGet writes a label and the current value of a caller-owned variable
// and records a GET entry on the current level; PICTURE gives the last placed GET its
// input template (forms/picture.h has the template language).
//
// Failures: a level above 6 or a full table (128 GETs) writes "SayGet nesting limit
// exceeded" or "Too many GETs" at the given position and places nothing, without an
// error code. An undefined type raises 220 "\"_UNDEFINED\" field type specified
// [SayGet]"; a variable that does not fit its type code (null, or the wrong size)
// raises 220 "Variable does not fit the field type [SayGet]". Nothing is placed then.
#pragma once

#include <string>

#include "forms/get_types.h"

namespace qv {

// Column and row of the label, relative to the current window from 1 (in the zero-based
// coordinate mode of the screen kit: `col` carries the row and `row` the column, both
// from 0). Width 0 lets the type choose; decimals for reals, the hours flag of a time
// and the trim flag of a string.
void SayGet(int col, int row, const std::string& label, GetVar target, uint8_t type, int width = 0,
            int decimals = 0);

// Template and function code of the last placed GET of the current level.
void PICTURE(const std::string& picture);

}  // namespace qv
