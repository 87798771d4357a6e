// Reading web addresses for requests and redirects.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace ob {

// An absolute address as it will be requested.
struct Address {
  std::string url;     // escaped, as handed to libcurl
  std::string scheme;  // lower case
  std::string origin;  // "scheme://host:port", lower case, port always present
};

// Percent-encodes the bytes that may not stand in the path, query or fragment
// of an address (controls, blanks, bytes above 127, '"', '<', '>', '\', '^',
// '`', '{', '|', '}', a second '#', and '%' not followed by two hex digits),
// leaving scheme and authority as they are. "/", "?" and "#" keep their
// meaning, so an identifier holding them changes the path, query or fragment.
std::string EscapeAddress(std::string_view text);

// Reads `text` as an absolute address. The error is the cause alone.
[[nodiscard]] std::expected<Address, std::string> ParseAddress(std::string_view text);

// Reads a redirect's Location value, which may be relative to `base`.
[[nodiscard]] std::expected<Address, std::string> ResolveAddress(const Address& base,
                                                                 std::string_view location);

}  // namespace ob
