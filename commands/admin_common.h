// What the administrator commands share: the upstream service name from
// OB_SERVICE_NAME, sent as "X-Auth-Service", and the request they all send.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "client/failure.h"
#include "client/request.h"

namespace ob {

// OB_SERVICE_NAME, or the command error when it is empty or unset.
[[nodiscard]] std::expected<std::string, Failure> RequireServiceName();

// Sends `method` to OB_ENDPOINT + `path` with "X-Auth-Service" (read again
// when the request is made); a failure to send is a one-element error list.
[[nodiscard]] std::expected<std::unique_ptr<Response>, Failure> SendAsService(std::string method, std::string path,
                                                                             std::optional<std::string> body = {});

// The service endpoint from the session environment.
std::string Endpoint();

}  // namespace ob
