/*
 * Rereads the zone settings, then fills the broken-down time, offset and abbreviation, with one
 * version for Windows and one for POSIX.
 */
#include "platform/clock.h"

#include <time.h>

namespace ob::platform {

#ifdef _WIN32

bool ToLocalTime(std::time_t t, LocalTime& out) {
  ::_tzset();
  if (::localtime_s(&out.tm, &t) != 0) return false;
  // The offset is the local wall time read as UTC, less the instant.
  std::tm wall = out.tm;
  const std::time_t as_utc = ::_mkgmtime(&wall);
  // At UTC+1 as_utc is 3600 more than t, so the offset is 3600; -1 is _mkgmtime's error value and
  // gives 0.
  out.offset_seconds = as_utc == static_cast<std::time_t>(-1) ? 0 : static_cast<long>(as_utc - t);
  const char* zone = _tzname[out.tm.tm_isdst > 0 ? 1 : 0];
  out.zone = zone != nullptr ? zone : "";
  return true;
}

#else

bool ToLocalTime(std::time_t t, LocalTime& out) {
  ::tzset();
  if (::localtime_r(&t, &out.tm) == nullptr) return false;
  out.offset_seconds = out.tm.tm_gmtoff;
  out.zone = out.tm.tm_zone != nullptr ? out.tm.tm_zone : "";
  return true;
}

#endif

}  // namespace ob::platform
