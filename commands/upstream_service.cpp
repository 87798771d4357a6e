#include "commands/upstream_service.h"

#include "i18n/i18n.h"
#include "util/env.h"

namespace ob {

namespace {
std::string ServiceName() { return Env("OB_SERVICE_NAME"); }
}  // namespace

std::expected<std::string, Failure> RequireServiceName() {
  std::string name = ServiceName();
  if (name.empty())
    return std::unexpected(
        TextFailure(T("CommandError: You must provide an Upstream Service name via env[OB_SERVICE_NAME]")));
  return name;
}

Headers ServiceHeader() { return {{"X-Auth-Service", ServiceName()}}; }

}  // namespace ob
