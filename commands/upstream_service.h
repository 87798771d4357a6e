// What the administrator commands share: the upstream service they work on,
// named by OB_SERVICE_NAME (read into the session at start-up) and sent as
// "X-Auth-Service".
#pragma once

#include <expected>
#include <string>

#include "client/request.h"
#include "commands/command.h"
#include "commands/failure.h"

namespace ob {

// The session's service name, or the command error when it is empty.
[[nodiscard]] std::expected<std::string, Failure> RequireServiceName(const Context& ctx);

// The "X-Auth-Service" header naming the session's service.
Headers ServiceHeader(const Context& ctx);

}  // namespace ob
