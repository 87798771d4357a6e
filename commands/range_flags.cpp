// The flags that choose which events a command covers.
#include "commands/range_flags.h"

#include <ctime>

#include "i18n/i18n.h"
#include "util/timefmt.h"

namespace ob {

// Supplies the date and scope flags that commands place in their flag lists, and the dates used as
// defaults, which the first Dates() call fixes for all later ones.
const StartupDates& Dates() {
  static const StartupDates dates = [] {
    std::time_t now = std::time(nullptr);
    // Both dates come from one clock reading, so midnight cannot fall between them; 312 * 3600 is
    // 1,123,200 seconds.
    return StartupDates{LocalDate(now), LocalDate(now - 312 * 3600)};
  }();
  return dates;
}

Flag StartFlag(std::string default_date) {
  return Flag{"start, s", T("start date, in format 2006-01-02"), FlagKind::Text, std::move(default_date)};
}

Flag EndFlag(std::string default_date) {
  return Flag{"end, e", T("end date, in format 2006-01-02"), FlagKind::Text, std::move(default_date)};
}

Flag AccountScopeFlag() {
  return Flag{"at-account-level, a", "include entire account (default: current space only)", FlagKind::Bool};
}

}  // namespace ob
