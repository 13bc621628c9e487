// Whole-kit reset for tests and for a clean restart.
//
// Each subsystem keeps its state in one place and offers an init and a shutdown.
// Init calls RegisterReset once with its shutdown; KitReset runs every registered
// shutdown, newest first, and forgets them, so the next test starts from fresh state.
#pragma once

#include <functional>

namespace qv {

// Registers a subsystem shutdown under a unique name; a second registration under the
// same name is ignored until the next KitReset.
void RegisterReset(const char* name, std::function<void()> shutdown);

// Runs the registered shutdowns newest first, clears the exit-procedure chain and the
// registrations. Safe to call when nothing was initialised.
void KitReset();

}  // namespace qv
