#include "client/proxy_secrets.h"

#include <cstdlib>
#include <vector>

namespace ob {
namespace {

// The address with its password masked; empty when it carries none. The
// user information ends at the last "@": one in the password itself may
// stand unescaped, and masking too much is better than too little.
std::string Masked(std::string_view proxy) {
  const std::size_t scheme = proxy.find("://");
  const std::size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t at = proxy.rfind('@');
  if (at == std::string_view::npos || at < from) return {};
  const std::size_t colon = proxy.find(':', from);
  if (colon == std::string_view::npos || colon + 1 >= at) return {};  // no password, or an empty one
  return std::string(proxy.substr(0, colon + 1)) + "***" + std::string(proxy.substr(at));
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

std::string MaskProxyPasswords(std::string_view text, std::span<const std::string> proxies) {
  std::string out(text);
  for (const std::string& proxy : proxies) {
    if (const std::string masked = Masked(proxy); !masked.empty()) ReplaceAll(out, proxy, masked);
  }
  return out;
}

std::string MaskProxyPasswords(std::string_view text) {
  std::vector<std::string> proxies;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') proxies.emplace_back(value);
  }
  return MaskProxyPasswords(text, proxies);
}

}  // namespace ob
