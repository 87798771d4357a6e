// The TLS watch through OpenSSL's info callback, and reading ahead, on the
// OpenSSL that libcurl uses: every build links both.
#include "client/tls_watch.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ob {
namespace {

// What one read from the connection may take: a few records of up to 16
// KiB and their overhead, so that a fast service costs one system call per
// few records instead of two per record. Not more: at the start of each
// record OpenSSL moves what remains unread in the buffer to its front, so a
// larger buffer costs more copying than the calls it saves (measured on a 1
// GiB download: 256 KiB spent 17 % of the time moving bytes, 64 KiB 7 %).
constexpr size_t kReadBuffer = 64 * 1024;

// Requests are made one at a time from one thread; the list is short.
std::vector<std::pair<const void*, TlsWatch*>>& Watched() {
  static std::vector<std::pair<const void*, TlsWatch*>> watched;
  return watched;
}

// Handshakes begun and done (TLS 1.3 tickets after the handshake come as a
// pair too), and alerts read: close_notify is 0.
void OnInfo(const SSL* ssl, int where, int ret) {
  const bool begun = (where & SSL_CB_HANDSHAKE_START) != 0;
  const bool done = (where & SSL_CB_HANDSHAKE_DONE) != 0;
  const bool close_notify =
      (where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT && (ret & 0xff) == SSL_AD_CLOSE_NOTIFY;
  if (!begun && !done && !close_notify) return;
  const void* ctx = SSL_get_SSL_CTX(ssl);
  for (auto& [watched_ctx, watch] : Watched()) {
    if (watched_ctx != ctx) continue;
    watch->handshakes_begun += begun ? 1 : 0;
    watch->handshakes_done += done ? 1 : 0;
    if (close_notify) watch->close_notify = true;
  }
}

// libcurl's OpenSSL connection of the service, or null.
SSL* ServiceConnection(CURL* easy) {
  curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr ||
      info->backend != CURLSSLBACKEND_OPENSSL) {
    return nullptr;
  }
  return static_cast<SSL*>(info->internals);
}

}  // namespace

CURLcode WatchTls(CURL*, void* ssl_ctx, void* data) {
  auto* watch = static_cast<TlsWatch*>(data);
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  // A context of an earlier connection may have had the same address.
  std::erase_if(Watched(), [&](const auto& entry) { return entry.first == ssl_ctx; });
  Watched().emplace_back(ssl_ctx, watch);
  SSL_CTX_set_info_callback(ctx, &OnInfo);
  // No connection's secrets are logged, whatever libcurl was told.
  SSL_CTX_set_keylog_callback(ctx, nullptr);
  // The buffer is made at the first read, during the handshake, and kept
  // for the whole connection (libcurl asks OpenSSL to give its buffers
  // back whenever they are empty, which, read ahead, is after nearly every
  // read: a large block allocated and released each time); reading ahead
  // into it starts only once the service's connection stands.
  SSL_CTX_set_default_read_buffer_len(ctx, kReadBuffer);
  SSL_CTX_clear_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
  watch->installed = true;
  watch->close_notify = false;
  return CURLE_OK;
}

void ForgetTlsWatch(const TlsWatch* watch) {
  std::erase_if(Watched(), [&](const auto& entry) { return entry.second == watch; });
}

void ReadAhead(CURL* easy) {
  // Only the service's connection: bytes read ahead on an https proxy's
  // connection below it would be invisible to every check.
  if (SSL* ssl = ServiceConnection(easy)) SSL_set_read_ahead(ssl, 1);
}

bool TlsHoldsUnread(CURL* easy) {
  SSL* ssl = ServiceConnection(easy);
  return ssl != nullptr && SSL_has_pending(ssl) == 1;
}

}  // namespace ob
