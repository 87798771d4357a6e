// What the handlers share for talking to the service: the service endpoint,
// sending one request to it and reading a JSON answer.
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

// OB_ENDPOINT, as the login check set it.
std::string ServiceEndpoint();

// Sends `method` to OB_ENDPOINT + `path` (an identifier in it stays as typed)
// with the handler's own headers. A request that cannot be made or sent is a
// one-element error list.
[[nodiscard]] std::expected<std::unique_ptr<Response>, Failure> SendToService(std::string method,
                                                                             std::string path,
                                                                             std::optional<std::string> body = {},
                                                                             Headers headers = {});

// The answer's body trimmed and read as a JSON object; anything else
// (empty, not JSON, another kind of value) gives an empty object.
jsons::JsonObj ParseAnswer(std::string_view body);

}  // namespace ob
