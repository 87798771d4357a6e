// The close_notify alert seen through OpenSSL's info callback. In the
// development build libssl is the one libcurl loaded (nothing links against
// it); the release binary links OpenSSL with libcurl.
#include "client/tls_watch.h"

#ifdef OB_CURL_LINKED
#include <openssl/ssl.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <utility>
#include <vector>

namespace ob {
namespace {

using InfoCallback = void (*)(const void* ssl, int where, int ret);

struct Ssl {
  void (*set_info_callback)(void* ctx, InfoCallback) = nullptr;
  void* (*get_ssl_ctx)(const void* ssl) = nullptr;
};

// OpenSSL's values: an alert (0x4000) that was read (0x04); close_notify is
// alert description 0.
constexpr int kReadAlert = 0x4000 | 0x04;

#ifdef OB_CURL_LINKED
void SetInfoCallback(void* ctx, InfoCallback callback) {
  SSL_CTX_set_info_callback(static_cast<SSL_CTX*>(ctx), reinterpret_cast<void (*)(const SSL*, int, int)>(callback));
}
void* SslContextOf(const void* ssl) { return SSL_get_SSL_CTX(static_cast<const SSL*>(ssl)); }
#endif

const Ssl* LoadedSsl() {
  static const Ssl kSsl = [] {
    Ssl ssl;
#ifdef OB_CURL_LINKED
    ssl.set_info_callback = &SetInfoCallback;
    ssl.get_ssl_ctx = &SslContextOf;
#else
    for (const char* name : {"libssl.so.3", "libssl.so.1.1"}) {
      void* lib = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
      if (lib == nullptr) continue;
      ssl.set_info_callback =
          reinterpret_cast<decltype(ssl.set_info_callback)>(dlsym(lib, "SSL_CTX_set_info_callback"));
      ssl.get_ssl_ctx = reinterpret_cast<decltype(ssl.get_ssl_ctx)>(dlsym(lib, "SSL_get_SSL_CTX"));
      if (ssl.set_info_callback != nullptr && ssl.get_ssl_ctx != nullptr) break;
      ssl = {};
    }
#endif
    return ssl;
  }();
  return kSsl.set_info_callback != nullptr ? &kSsl : nullptr;
}

// Requests are made one at a time from one thread; the list is short.
std::vector<std::pair<const void*, TlsWatch*>>& Watched() {
  static std::vector<std::pair<const void*, TlsWatch*>> watched;
  return watched;
}

void OnInfo(const void* ssl, int where, int ret) {
  if ((where & kReadAlert) != kReadAlert || (ret & 0xff) != 0) return;
  const Ssl* lib = LoadedSsl();
  if (lib == nullptr) return;
  const void* ctx = lib->get_ssl_ctx(ssl);
  for (auto& [watched_ctx, watch] : Watched()) {
    if (watched_ctx == ctx) watch->close_notify = true;
  }
}

}  // namespace

CURLcode WatchTls(CURL*, void* ssl_ctx, void* data) {
  auto* watch = static_cast<TlsWatch*>(data);
  const Ssl* lib = LoadedSsl();
  if (lib == nullptr) return CURLE_OK;
  // A context of an earlier connection may have had the same address.
  std::erase_if(Watched(), [&](const auto& entry) { return entry.first == ssl_ctx; });
  Watched().emplace_back(ssl_ctx, watch);
  lib->set_info_callback(ssl_ctx, &OnInfo);
  watch->installed = true;
  watch->close_notify = false;
  return CURLE_OK;
}

void ForgetTlsWatch(const TlsWatch* watch) {
  std::erase_if(Watched(), [&](const auto& entry) { return entry.second == watch; });
}

}  // namespace ob
