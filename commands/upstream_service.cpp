/*
 * Turns the session's service name into the X-Auth-Service header; RequireServiceName has to pass
 * first, because ServiceHeader puts even an empty name in unchecked.
 */
#include "commands/upstream_service.h"

#include "i18n/i18n.h"

namespace ob {

std::expected<std::string, Failure> RequireServiceName(const Context& ctx) {
  if (ctx.session.service_name.empty())
    return std::unexpected(
        InputFailure(T("CommandError: You must provide an Upstream Service name via env[OB_SERVICE_NAME]")));
  return ctx.session.service_name;
}

Headers ServiceHeader(const Context& ctx) { return {{"X-Auth-Service", ctx.session.service_name}}; }

}  // namespace ob
