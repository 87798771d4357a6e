// Local time texts in the zone TZ names (platform/clock).
#include "util/timefmt.h"

#include <cstdio>

#include "platform/clock.h"

namespace ob {

namespace {

bool Local(std::int64_t seconds, platform::LocalTime& local) {
  std::time_t t = static_cast<std::time_t>(seconds);
  // Where time_t has 32 bits, 2147483648 would wrap to a date in 1901; the round trip catches
  // this, and both callers then return an empty text.
  if (static_cast<std::int64_t>(t) != seconds) return false;
  return platform::ToLocalTime(t, local);
}

}  // namespace

std::string FormatLocalTime(std::int64_t seconds) {
  platform::LocalTime local;
  if (!Local(seconds, local)) return {};
  const std::tm& tm = local.tm;
  long offset = local.offset_seconds / 60;  // whole minutes; seconds of odd old zones drop
  // The sign is split off because / and % would each carry a minus: -12600 seconds is -210
  // minutes, printed as -0330.
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char buf[96];
  // The year is widened before adding 1900 so that a huge tm_year cannot overflow int; an overlong
  // zone name is cut to fit.
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d:%02d %c%02ld%02ld %s",
                static_cast<long long>(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec, sign, offset / 60, offset % 60, local.zone.c_str());
  return buf;
}

std::string LocalDate(std::time_t t) {
  platform::LocalTime local;
  if (!Local(static_cast<std::int64_t>(t), local)) return {};
  const std::tm& tm = local.tm;
  char buf[32];
  // Even a ten-digit year with a minus fits in buf.
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(tm.tm_year) + 1900,
                tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

}  // namespace ob
