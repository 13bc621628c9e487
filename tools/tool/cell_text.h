// Text for the cells of a terminal: how many columns UTF-8 text takes, cut and padded to
// a width, with everything a terminal would act on made visible.
//
// A character takes one column, an East Asian wide one two, a combining mark none (it
// joins the character before). Control characters (C0, DEL, C1) and bytes that are not
// valid UTF-8 never reach the terminal: C0 shows as its control picture (U+2400 +
// code, so a tab is U+2409), DEL as U+2421, a C1 character or a bad byte as U+FFFD.
// Pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::tool {

// The text as it may be written to a terminal (see above), and its width in columns.
std::string CellSafe(std::string_view utf8);
size_t CellWidth(std::string_view utf8);
// The text made safe, cut to at most `width` columns (the last column an ellipsis "…"
// when something was cut) and padded with blanks to exactly `width`.
std::string FitCells(std::string_view utf8, size_t width);
// The text made safe, from column `skip` on (a wide character cut by it shows as a
// blank), then fitted to `width` like FitCells but without the ellipsis.
std::string CellsFrom(std::string_view utf8, size_t skip, size_t width);

// Upper and lower case folded for comparing (Latin, Greek and Cyrillic letters).
std::string FoldCase(std::string_view utf8);

}  // namespace qv::tool
