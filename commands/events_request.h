// What the event and session handlers share for talking to the service:
// sending one request to the service endpoint and reading a JSON answer.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/failure.h"
#include "client/request.h"
#include "util/jsons/jsons.h"

namespace ob {

// Sends `method` to OB_ENDPOINT + `path` (an identifier in it stays as typed).
// A request that cannot be made or sent is a one-element error list.
[[nodiscard]] std::expected<std::unique_ptr<Response>, Failure> SendToService(std::string method,
                                                                             std::string path,
                                                                             std::optional<std::string> body = {});

// The answer's body trimmed and read as a JSON object; anything else
// (empty, not JSON, another kind of value) gives an empty object.
jsons::JsonObj ParseAnswer(std::string_view body);

}  // namespace ob
