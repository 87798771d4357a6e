// The local time of an instant, with the zone's offset and abbreviation, in
// the zone TZ names (or the system's own).
#pragma once

#include <ctime>
#include <string>

namespace ob::platform {

struct LocalTime {
  std::tm tm{};
  long offset_seconds = 0;  // east of UTC
  std::string zone;         // "CET", "EST", ...; empty when the system has none
};

// False when the system cannot represent `t` as a local time.
[[nodiscard]] bool ToLocalTime(std::time_t t, LocalTime& out);

}  // namespace ob::platform
