// The flags that choose which events a command covers: the range of days
// (with the start-up dates they default to) and the account scope.
#pragma once

#include <string>

#include "commands/command.h"

namespace ob {

// Computed once per process, from the clock at start-up, in the local zone.
struct StartupDates {
  std::string today;          // local date, YYYY-MM-DD
  std::string thirteen_back;  // local date of now minus 312 hours
};
const StartupDates& Dates();

// "--start, -s" and "--end, -e" with the given defaults.
Flag StartFlag(std::string default_date);
Flag EndFlag(std::string default_date);

// "--at-account-level, -a" as status and session create show it. Its usage
// stays untranslated: the help pages print it in English in every locale.
Flag AccountScopeFlag();

}  // namespace ob
