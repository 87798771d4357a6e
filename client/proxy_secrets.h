// Proxy addresses inside the client library's messages: libcurl quotes a
// proxy variable whole when it cannot use it ("Unsupported proxy syntax in
// 'http://alice:<password>@host:abc'"), and the password must not reach the
// screen.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ob {

// `text` with every occurrence of each of `proxies` (addresses as a proxy
// variable holds them) that carries a password shown with "***" in the
// password's place: "http://alice:***@host:abc". Everything else unchanged.
std::string MaskProxyPasswords(std::string_view text, std::span<const std::string> proxies);

// The same for the values of the proxy variables libcurl reads
// (http_proxy, https_proxy, all_proxy, in either case).
std::string MaskProxyPasswords(std::string_view text);

}  // namespace ob
