// The machine's wall clock in local time, as the PC clock services give it: the date
// and time of day, and the timer ticks since local midnight. The terminal backend
// answers its clock calls from here; programs that run without a screen (the
// command-line tool) set the headless backend's clock from it, so the dates they write
// into table headers are today's.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace qv::pc {

DateTime WallClockNow();
uint32_t WallClockTicks();  // 0 .. kTicksPerDay - 1

}  // namespace qv::pc
