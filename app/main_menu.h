// The main menu and the data files menu.
//
// The main menu is the catalogue's home screen, redrawn from scratch after every
// action: a title line, today's date, a framed vertical menu and a description of the
// highlighted item on row 25. It runs until Quit or Esc. The data files menu rebuilds
// the indexes of one table (after "Are You Sure?") and compacts the titles' comments
// file after showing how much of it is wasted. Errors inside the rebuilding or
// compacting are fatal (the error screen ends the program).
#pragma once

#include <string>

namespace qv {

void MainMenuLoop();
void DataFilesMenu();

// Row 2 of the main menu: 80 characters with the product name at the left and the
// version at the right.
std::string MainTitleLine();
// The question asked before packing the comments file for a share in use (0 to 1).
std::string WastedSpaceQuestion(double active_share);

}  // namespace qv
