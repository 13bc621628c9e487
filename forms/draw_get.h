// Drawing a GET of the current level in "say" form (label and value in the normal
// colour, no delimiters) or "get" form (delimiters in the normal colour, the value in
// the enhanced colour, or in the selected colour for the active look when one is set).
// Positions are relative to the current window; a field wider than the row goes on
// over the following rows. Nothing here fails; an unknown GET number draws nothing.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

enum class GetLook : uint8_t { kSay, kGet, kActive };

void DrawGet(int n, GetLook look);
// Every GET of the current level.
void DrawGets(GetLook look);
// The edit text of GET n in the look, starting at edit position `from` (the input
// loop's redraw of a changed stretch). Password fields show asterisks; a scrolling
// field shows only its columns, from its first shown position on.
void DrawEditText(int n, const std::string& text, GetLook look, int from = 0);
// Text from a window-relative column and row in one attribute (wrapping every 80
// columns), and recolouring `len` cells from there with their characters kept.
void PutFieldText(int col, int row, const std::string& text, uint8_t attr);
void RecolorCells(int col, int row, int len, uint8_t attr);
// Screen column and row of edit position i of GET n (wide fields wrap every 80; a
// scrolling field counts from its first shown position).
void FieldCell(int n, int i, int& col, int& row);

}  // namespace qv
