// Start and reset of the index engine.
//
// InitIndex (after the table engine's initialisation) empties every slot, chains the
// exit procedure that closes every work area's indexes at program end (so changed
// headers reach the disk), fills the table engine's index hooks and registers
// ShutdownIndex with the kit reset. Every hook is a recovery point: a failure inside
// it is reported through RaiseError and the hook returns its neutral result.
#pragma once

namespace qv {

void InitIndex();
// Closes every index (headers written), removes the hooks and the exit procedure and
// leaves the state fresh.
void ShutdownIndex();

}  // namespace qv
