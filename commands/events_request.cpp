// Sending the event and session requests.
#include "commands/events_request.h"

#include <cstdlib>

#include "util/trim.h"

namespace ob {

std::expected<std::unique_ptr<Response>, Failure> SendToService(std::string method, std::string path,
                                                                std::optional<std::string> body) {
  // getenv gives null for an unset variable, and a std::string must not be built from null, hence
  // the fallback below.
  const char* endpoint = std::getenv("OB_ENDPOINT");
  // Endpoint and path are joined with no separator, so the path has to bring its own leading
  // slash.
  Request req{std::move(method), std::string(endpoint ? endpoint : "") + path, std::move(body), {}};
  auto resp = DoRequest(std::move(req));
  if (!resp) return std::unexpected(ErrorList({resp.error()}));
  return std::move(*resp);
}

jsons::JsonObj ParseAnswer(std::string_view body) { return jsons::NewJsonObj({TrimSpace(body)}); }

}  // namespace ob
