// The catalogue's reports menu and Report command: pick one of the eight report forms,
// choose the table and index it needs, ask where the report goes (screen, printer or
// a text file) and run it.
#pragma once

#include <string>

namespace qv {

// Fills the Report hook of the record screen and the main menu.
void InitReportsMenu();

// The whole Report command on the current work area.
void ReportCommand();
// The menu of the eight reports: the report name (PRGLIB ... TPUB) or "".
std::string ReportsMenu();
// "TO SCREEN", "TO PRINT", "TO FILE " + name, or "".
std::string ReportDestination();

// The report name for a menu word (LIBRARY -> PRGLIB ...); "" for QUIT or unknown.
std::string ReportNameForWord(const std::string& word);

// The report file name remembered between reports (up to 12 characters).
const std::string& ReportFileName();
void ResetReportsMenu();

}  // namespace qv
