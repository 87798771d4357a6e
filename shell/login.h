// The login and target check run before every command line, and the choice
// of the service endpoint from the build's endpoint table.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "commands/command.h"

namespace ob {

namespace host {
class Connection;
}

// The service endpoint for a host API endpoint: an exact, byte-for-byte match
// against rows 1 to 4 of the table, otherwise the default row.
std::string_view ResolveServiceEndpoint(std::string_view api_endpoint);

// Asks the host for the API endpoint, login state, org, space and token and
// returns them as the session handlers work in. It also sets OB_ENDPOINT,
// OB_SPACE, OB_ORG and OB_TOKEN, which programs started from the plugin's
// environment may still read. The error is the (translated) message the
// user sees.
[[nodiscard]] std::expected<Session, std::string> checkLogin(host::Connection& conn);

}  // namespace ob
