// The handlers of events stream and events download; events.cpp registers
// them with the other event commands.
#pragma once

#include "commands/command.h"

namespace ob {
Result events_stream(Context& ctx);
Result events_download(Context& ctx);
}  // namespace ob
