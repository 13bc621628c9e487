// Bringing the screen kit up and down.
//
// InitScreen initialises every unit of the kit once (input events and mouse, screen
// output with cursor shapes and display detection, windows, menus, message box, pick
// lists, progress box); each unit's init registers its shutdown with RegisterReset,
// and the units that need clean-up at program end chain an exit procedure (the mouse
// is deactivated, the cursor shape in force at start is restored). ShutdownScreen
// puts every unit's state back to fresh. The units' own inits may also be called
// alone, in the order of the kit's start-up; a second call does nothing.
#pragma once

namespace qv {

void InitScreen();
void ShutdownScreen();

void InitInputEvents();
void ShutdownInputEvents();
void InitScreenOutput();
void ShutdownScreenOutput();
void InitWindows();
void ShutdownWindows();
void InitMenus();
void ShutdownMenus();
void InitMessageBox();
void ShutdownMessageBox();
void InitPickLists();
void ShutdownPickLists();
void InitProgressBox();
void ShutdownProgressBox();

}  // namespace qv
