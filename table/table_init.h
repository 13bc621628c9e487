// Start and reset of the table engine.
//
// InitTable empties the 33 work areas, selects area 1 and chains the exit procedure
// that closes every area at program end. InitTableKit runs the whole start-up of this
// layer in its order: errors, country settings, dates, table engine. Each Init
// registers its reset with the kit (kit_reset.h), so KitReset leaves everything fresh.
#pragma once

namespace qv {

void InitErrors();
void InitTable();
// Closes every area without the exit chain, forgets hooks and settings.
void ShutdownTable();
// InitErrors, InitCountry, InitDates, InitTable.
void InitTableKit();

}  // namespace qv
