// Administrator commands: register and the token group.
#pragma once

#include "shell/command.h"

namespace ob {
Result service_register(Context& ctx);
Result token_create(Context& ctx);
Result token_list(Context& ctx);
Result token_delete(Context& ctx);
}  // namespace ob
