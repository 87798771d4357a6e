// The five event commands: status, delete, stream, download, option.
#pragma once

#include "shell/command.h"

namespace ob {
Result events_status(Context& ctx);
Result events_delete(Context& ctx);
Result events_stream(Context& ctx);
Result events_download(Context& ctx);
Result events_option(Context& ctx);
}  // namespace ob
