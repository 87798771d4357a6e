// The setting group's create command.
#pragma once

#include "shell/command.h"

namespace ob {
Result setting_create(Context& ctx);
}  // namespace ob
