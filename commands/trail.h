// Event submission: the version-2 trail send and the version-3 trail.
#pragma once

#include "shell/command.h"

namespace ob {
Result trail_send(Context& ctx);
Result trail_v3_send(Context& ctx);
}  // namespace ob
