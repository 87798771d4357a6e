// Local time texts through localtime_r, which reads TZ.
#include "util/timefmt.h"

#include <cstdio>

namespace ob {

namespace {

bool Local(std::int64_t seconds, std::tm& tm) {
  std::time_t t = static_cast<std::time_t>(seconds);
  if (static_cast<std::int64_t>(t) != seconds) return false;
  tzset();
  return localtime_r(&t, &tm) != nullptr;
}

}  // namespace

std::string FormatLocalTime(std::int64_t seconds) {
  std::tm tm{};
  if (!Local(seconds, tm)) return {};
  long offset = tm.tm_gmtoff / 60;  // whole minutes; seconds of odd old zones drop
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d:%02d %c%02ld%02ld %s",
                static_cast<long long>(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec, sign, offset / 60, offset % 60, tm.tm_zone ? tm.tm_zone : "");
  return buf;
}

std::string LocalDate(std::time_t t) {
  std::tm tm{};
  if (!Local(static_cast<std::int64_t>(t), tm)) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(tm.tm_year) + 1900,
                tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

}  // namespace ob
