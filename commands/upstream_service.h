// What the administrator commands share: the upstream service they work on,
// named by OB_SERVICE_NAME and sent as "X-Auth-Service".
#pragma once

#include <expected>
#include <string>

#include "client/request.h"
#include "commands/failure.h"

namespace ob {

// OB_SERVICE_NAME, or the command error when it is empty or unset.
[[nodiscard]] std::expected<std::string, Failure> RequireServiceName();

// The "X-Auth-Service" header, OB_SERVICE_NAME read again as the request is made.
Headers ServiceHeader();

}  // namespace ob
