// The profile group: validate, create, delete, list, show.
#pragma once

#include "shell/command.h"

namespace ob {
Result profile_validate(Context& ctx);
Result profile_create(Context& ctx);
Result profile_delete(Context& ctx);
Result profile_list(Context& ctx);
Result profile_show(Context& ctx);
}  // namespace ob
