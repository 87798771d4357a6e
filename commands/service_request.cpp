// Sending the handlers' requests.
#include "commands/service_request.h"

#include <cstdlib>

#include "util/trim.h"

namespace ob {

std::string ServiceEndpoint() {
  const char* endpoint = std::getenv("OB_ENDPOINT");
  return endpoint ? endpoint : "";
}

std::expected<std::unique_ptr<Response>, Failure> SendToService(std::string method, std::string path,
                                                                std::optional<std::string> body, Headers headers) {
  Request req{std::move(method), ServiceEndpoint() + path, std::move(body), std::move(headers)};
  auto resp = DoRequest(std::move(req));
  if (!resp) return std::unexpected(ErrorList({resp.error()}));
  return std::move(*resp);
}

jsons::JsonObj ParseAnswer(std::string_view body) { return jsons::NewJsonObj({TrimSpace(body)}); }

}  // namespace ob
