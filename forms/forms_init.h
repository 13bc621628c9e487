// Bringing the data-entry forms up and down.
//
// InitForms clears the key procedure table and every level, opens level 1, turns the
// restore-colours switch on and the selected colour off, registers ShutdownForms with
// the kit reset and chains an exit procedure that clears every level from the current
// one down and restores the cursor shape in force at start. A second call does nothing.
// The screen kit and the table engine's country settings must be initialised first.
#pragma once

namespace qv {

void InitForms();
void ShutdownForms();
bool FormsInitialized();

}  // namespace qv
