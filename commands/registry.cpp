// The two command sets and the start-up dates the registrations use.
#include "commands/registry.h"

#include <ctime>

namespace ob {

std::vector<Command> V2Commands;
std::vector<Command> V3Commands;
std::mutex CommandsMutex;

void V2CommandsAppend(std::vector<Command> cmds) {
  std::lock_guard lock(CommandsMutex);
  for (auto& c : cmds) V2Commands.push_back(std::move(c));
}

void V3CommandsAppend(std::vector<Command> cmds) {
  std::lock_guard lock(CommandsMutex);
  for (auto& c : cmds) V3Commands.push_back(std::move(c));
}

namespace {
std::string LocalDateOf(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}
}  // namespace

const StartupDates& Dates() {
  // Computed once per process, from the clock at start-up, in the local zone.
  static const StartupDates dates = [] {
    std::time_t now = std::time(nullptr);
    return StartupDates{LocalDateOf(now), LocalDateOf(now - 312 * 3600)};
  }();
  return dates;
}

}  // namespace ob
