/*
 * Reads the system's real-time clock as local time and gives it either as a date and time with
 * hundredths of a second or as timer ticks since midnight.
 */
#include "platform/wall_clock.h"

#include <time.h>

#include <algorithm>
#include <ctime>

namespace qv::pc {
namespace {

constexpr double kTicksPerSecond = 18.20648193;

// The wall clock in local time; nsec gets the nanoseconds of the second.
std::tm LocalNow(long& nsec) {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  time_t t = ts.tv_sec;
  ::localtime_r(&t, &tm);
  nsec = ts.tv_nsec;
  return tm;
}

}  // namespace

DateTime WallClockNow() {
  long nsec = 0;
  const std::tm tm = LocalNow(nsec);
  // tm counts years from 1900 and months from 0. A leap second (60) is given as 59.
  return {tm.tm_year + 1900,
          tm.tm_mon + 1,
          tm.tm_mday,
          tm.tm_hour,
          tm.tm_min,
          std::min(tm.tm_sec, 59),
          static_cast<int>(nsec / 10000000)};
}

uint32_t WallClockTicks() {
  long nsec = 0;
  const std::tm tm = LocalNow(nsec);
  double secs = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + nsec / 1e9;
  auto ticks = static_cast<uint32_t>(secs * kTicksPerSecond);
  // Capped so that a leap second at the end of the day stays below kTicksPerDay.
  return std::min(ticks, kTicksPerDay - 1);
}

}  // namespace qv::pc
