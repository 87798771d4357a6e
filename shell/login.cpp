/*
 * Turns the host's current login state into a Session, stopping at the first question that fails.
 * The endpoint is resolved from the build's table and exported first, org and space only once both
 * are known, and the token last. An early return therefore leaves the variables set so far in
 * place.
 */
#include "shell/login.h"

#include <cstdlib>

#include "build_settings.h"
#include "i18n/i18n.h"
#include "platform/env.h"
#include "shell/host/host.h"
#include "util/format.h"

namespace ob {

std::string_view ResolveServiceEndpoint(std::string_view api_endpoint) {
  for (const auto& row : build::kEndpointRows) {
    for (std::string_view api : row.api) {
      // Skipping empty cells keeps an empty endpoint from matching one; the first match in table
      // order wins.
      if (!api.empty() && api == api_endpoint) return row.service;
    }
  }
  return build::kDefaultServiceEndpoint;
}

std::expected<Session, std::string> checkLogin(host::Connection& conn) {
  auto api = conn.ApiEndpoint();
  if (!api) return std::unexpected(T("Cannot continue. Is your API endpoint set?"));
  Session session;
  // Replaces whatever the user may have set: only the table's value is used.
  session.endpoint = ResolveServiceEndpoint(*api);
  platform::SetEnv("OB_ENDPOINT", session.endpoint.c_str());

  // A host operation that fails counts as "not logged in" or "not targeted".
  auto logged_in = conn.IsLoggedIn();
  if (!logged_in || !*logged_in) return std::unexpected(T("Not logged in. Use 'cf login' to log in."));
  auto org = conn.GetCurrentOrgGuid();
  if (!org || org->empty()) return std::unexpected(T("No org targeted, use 'cf target -o ORG'"));
  auto space = conn.GetCurrentSpaceGuid();
  if (!space || space->empty()) return std::unexpected(T("No space targeted, use 'cf target -s SPACE'"));
  session.space = *space;
  session.org = *org;
  platform::SetEnv("OB_SPACE", space->c_str());
  platform::SetEnv("OB_ORG", org->c_str());

  auto token = conn.AccessToken();
  // Unlike the checks above, this one passes on the text of the call's error.
  if (!token) return std::unexpected(Fill(T("Err: %v"), {token.error()}));
  session.token = *token;
  platform::SetEnv("OB_TOKEN", token->c_str());
  return session;
}

}  // namespace ob
