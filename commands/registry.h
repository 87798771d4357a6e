// The registration table: one row per command area, walked in order by
// start-up. The order of the rows is the order of the help page.
#pragma once

#include <span>
#include <vector>

#include "commands/command.h"

namespace ob {

// The command set an area belongs to, chosen by OB_API_VERSION.
enum class CommandSet { V2, V3 };

struct Registration {
  std::vector<Command> (*commands)();  // the area's registration function
  CommandSet set;
  bool administrator_only;  // only with the administrator token in OB_ADMIN_TOKEN
};

// Every area's row, in registration order.
std::span<const Registration> Registrations();

}  // namespace ob
