// The record screen's View command: the table of the current work area in the browse,
// with the command text of the table and the titles' Order.
//
// InitViewCommand initialises the browse, sets the browse window of start-up (the
// whole 80 columns and 25 rows, frame flags 65, the exit hint as its title) and fills
// the View hook and the palette's browse-colour hook (app/app_hooks.h). The browse runs
// with errors not fatal; an error it raises is left in the shared error state.
#pragma once

namespace qv {

void InitViewCommand();

// The View command itself (what ViewHook runs).
void ViewTable();

}  // namespace qv
