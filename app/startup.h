// The program's entry, the catalogue's start-up and the orderly stop.
//
// RunCatalogue brings the subsystems up once each, from the bottom up (errors,
// country settings and mouse; windows and menus; forms with the video detection;
// dates; table engine; index engine; message box; pick lists; memo files; editor; then
// the View and Report files of app_hooks.h), each chaining its exit procedure in front
// of the previous one. StartUp configures the kit, chooses the palette and opens the
// three tables with their indexes; a missing table stops the program there with its
// message and exit code 0. Then the main menu runs until Quit, and the program ends
// with the colours reset, the screen cleared and exit code 0. Every end goes through
// ExitProgram, whose exit procedures close every table, index and memo file.
#pragma once

#include <string>

namespace qv {

// Step 1 of the entry: the subsystem initialisations in their order.
void InitSubsystems();
// Start-up steps 1 to 18 (the palette chosen by `first_parameter`).
void StartUp(const std::string& first_parameter);
// Entry steps 4 to 6: colours back to light grey on black, the screen cleared, the
// program ended with exit code 0.
[[noreturn]] void ShutdownProgram();

// The whole entry: initialisations, start-up, main menu, shutdown.
[[noreturn]] void RunCatalogue(const std::string& first_parameter);

}  // namespace qv
