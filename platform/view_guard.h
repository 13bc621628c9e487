// The guard for read-only views of files: the one owner of SIGBUS in the program.
//
// A file that another program cuts while a view of it (dos::MapView) is open leaves
// pages of the view with nothing behind them, and touching one raises SIGBUS.
// CopyFromView copies out of a view under a guard that turns that fault into a failed
// copy. The guard's handler is installed once, by the first view or the first
// SetBusFaultHook, and stays for the life of the process; nothing else in the program
// sets a SIGBUS handler.
//
// Any other SIGBUS is a real fault: the handler runs the fault hook (the terminal
// backend's, which puts the terminal back), then puts back the handler the process had
// before the guard and lets the fault take its course there (the faulting instruction
// runs again; a SIGBUS sent by another process is raised again).
#pragma once

#include <cstdint>

namespace qv::dos {

// Installs the guard unless it is in place. MapView calls it for every view.
void GuardViews();

// Copies n bytes out of a view. False when the file under the view has become shorter
// than the view (another program cut it) and the bytes are not there: the caller then
// reads the file, which reports the short file as any short read.
bool CopyFromView(void* to, const uint8_t* from, uint32_t n);

// What a SIGBUS that is not a view's runs before the fault goes on (nullptr: nothing).
// The hook runs in the signal handler, so it may do only what a handler may. Installs
// the guard, so that the hook runs whether or not a view was ever made.
using BusFaultHook = void (*)(int sig);
void SetBusFaultHook(BusFaultHook hook);

}  // namespace qv::dos
