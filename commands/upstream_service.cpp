#include "commands/upstream_service.h"

#include <cstdlib>

#include "i18n/i18n.h"

namespace ob {

namespace {
std::string ServiceName() {
  const char* v = std::getenv("OB_SERVICE_NAME");
  return v ? v : "";
}
}  // namespace

std::expected<std::string, Failure> RequireServiceName() {
  std::string name = ServiceName();
  if (name.empty())
    return std::unexpected(
        CommandError(T("CommandError: You must provide an Upstream Service name via env[OB_SERVICE_NAME]")));
  return name;
}

Headers ServiceHeader() { return {{"X-Auth-Service", ServiceName()}}; }

}  // namespace ob
