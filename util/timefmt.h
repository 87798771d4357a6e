// Local time texts: profile creation times and the default dates of flags.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace ob {

// "2006-01-02 15:04:05 -0700 MST" for `seconds` since 1970-01-01 00:00:00 UTC
// in the process's local zone (TZ honoured). Empty if the time cannot be
// represented.
std::string FormatLocalTime(std::int64_t seconds);

// "YYYY-MM-DD" of `t` in the local zone; empty if it cannot be represented.
std::string LocalDate(std::time_t t);

}  // namespace ob
