// The record screen's View and Report commands, reached through two hooks.
//
// The table browser and the reports menu live in their own files of app/ and fill
// these hooks from an init routine that the catalogue's entry calls when the file is
// part of the build (see docs/app.md):
//   app/view_command.h   declares void InitViewCommand();   it sets ViewHook (and,
//                        when it wants the palette's browse colours, BrowseColorsHook)
//   app/reports_menu.h   declares void InitReportsMenu();   it sets ReportHook
// Until then each hook holds a routine that says plainly, in a message box, that the
// feature is not available yet.
//
// ViewHook runs on the current work area after the record screen has checked that
// the table has records (the command text for BROWSE is BrowseCommandFor of
// record_screen.h); ReportHook runs the whole Report command (its own empty
// check included) and is also what the main menu's Reports item calls.
#pragma once

namespace qv {

using CommandHook = void (*)();
using BrowseColorsFn = void (*)(const int colors[6]);

extern CommandHook ViewHook;
extern CommandHook ReportHook;
// Called by the colour palette with its six browse colours, when filled.
extern BrowseColorsFn BrowseColorsHook;

// The defaults the hooks start with (and return to at a kit reset).
void ViewNotAvailable();
void ReportNotAvailable();
void ResetAppHooks();

// Calls the init routines of the View and Report files that are part of the build.
void InstallCommandHooks();

}  // namespace qv
