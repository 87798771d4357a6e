// The header lines of a request as they go on the wire, and the checks that
// keep a value from smuggling extra lines into the request.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "client/request.h"

namespace ob {

// "SESSIONID" -> "Sessionid", "x-auth-token" -> "X-Auth-Token": first letter
// and every letter after '-' in capitals, the rest small. A name holding a
// byte that may not stand in a header name is returned unchanged.
std::string CanonicalHeaderName(std::string_view name);

// True when `text` may stand as a method or a header name (an HTTP token).
bool IsToken(std::string_view text);

// Refuses a header whose name is not a token or whose value holds CR, LF or
// NUL. The error names the header but never shows its value.
[[nodiscard]] std::expected<void, std::string> CheckHeader(std::string_view name,
                                                           std::string_view value);

// The identity headers that are added to every request.
struct Identity {
  std::string token;  // X-Auth-Token
  std::string space;  // X-Auth-Project-Id
};

// The lines of one request, in order: the handler's own headers (any
// "Connection" among them dropped), "Connection: Close", "Content-Type:
// application/json", then the identity headers when `with_identity`. Lines
// that keep libcurl from adding "Accept" and "Expect" of its own follow.
std::vector<std::string> HeaderLines(const Headers& own, const Identity& identity,
                                     bool with_identity);

}  // namespace ob
