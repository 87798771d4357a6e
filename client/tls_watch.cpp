// The close_notify alert seen through OpenSSL's info callback, on the
// OpenSSL that libcurl uses: every build links both.
#include "client/tls_watch.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ob {
namespace {

// Requests are made one at a time from one thread; the list is short.
std::vector<std::pair<const void*, TlsWatch*>>& Watched() {
  static std::vector<std::pair<const void*, TlsWatch*>> watched;
  return watched;
}

// An alert that was read, and its description: close_notify is 0.
void OnInfo(const SSL* ssl, int where, int ret) {
  if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (ret & 0xff) != SSL_AD_CLOSE_NOTIFY) return;
  const void* ctx = SSL_get_SSL_CTX(ssl);
  for (auto& [watched_ctx, watch] : Watched()) {
    if (watched_ctx == ctx) watch->close_notify = true;
  }
}

}  // namespace

CURLcode WatchTls(CURL*, void* ssl_ctx, void* data) {
  auto* watch = static_cast<TlsWatch*>(data);
  // A context of an earlier connection may have had the same address.
  std::erase_if(Watched(), [&](const auto& entry) { return entry.first == ssl_ctx; });
  Watched().emplace_back(ssl_ctx, watch);
  SSL_CTX_set_info_callback(static_cast<SSL_CTX*>(ssl_ctx), &OnInfo);
  // No connection's secrets are logged, whatever libcurl was told.
  SSL_CTX_set_keylog_callback(static_cast<SSL_CTX*>(ssl_ctx), nullptr);
  watch->installed = true;
  watch->close_notify = false;
  return CURLE_OK;
}

void ForgetTlsWatch(const TlsWatch* watch) {
  std::erase_if(Watched(), [&](const auto& entry) { return entry.second == watch; });
}

}  // namespace ob
