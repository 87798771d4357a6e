// The session group: create, delete, list, show.
#pragma once

#include "shell/command.h"

namespace ob {
Result session_create(Context& ctx);
Result session_delete(Context& ctx);
Result session_list(Context& ctx);
Result session_show(Context& ctx);
}  // namespace ob
