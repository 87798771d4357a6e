/*
 * Settings are read from the environment anew on each call, and a missing name or failed send
 * becomes a Failure.
 */
#include "commands/admin_common.h"

#include <cstdlib>

#include "i18n/i18n.h"

namespace ob {

namespace {
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  // Unset reads as empty, since a std::string cannot be built from null.
  return v ? v : "";
}
}  // namespace

std::string Endpoint() { return Env("OB_ENDPOINT"); }

std::expected<std::string, Failure> RequireServiceName() {
  std::string name = Env("OB_SERVICE_NAME");
  if (name.empty())
    return std::unexpected(
        CommandError(T("CommandError: You must provide an Upstream Service name via env[OB_SERVICE_NAME]")));
  return name;
}

// An empty name is not refused here, so RequireServiceName comes first; `path` is appended with no
// slash added.
std::expected<std::unique_ptr<Response>, Failure> SendAsService(std::string method, std::string path,
                                                                std::optional<std::string> body) {
  Request req{std::move(method), Endpoint() + path, std::move(body), {{"X-Auth-Service", Env("OB_SERVICE_NAME")}}};
  auto resp = DoRequest(std::move(req));
  if (!resp) return std::unexpected(ErrorList({resp.error()}));
  return std::move(*resp);
}

}  // namespace ob
