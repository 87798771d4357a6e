// libcurl's initialisation. Every build links libcurl with OpenSSL as its
// TLS library (the development build the system's, the release build its
// own static one), and the client calls both directly.
#include "client/curl_init.h"

#include <openssl/crypto.h>

#include "platform/env.h"

namespace ob {
namespace {

std::expected<void, std::string> Init(bool read_tls_configuration) {
  // OpenSSL reads its configuration once, at its first initialisation; told
  // first not to, it never does.
  if (!read_tls_configuration) (void)OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  // libcurl opens the file SSLKEYLOGFILE names when it initialises and logs
  // the secrets of every TLS connection there, those that carry the access
  // token included. The plugin writes no such file.
  platform::UnsetEnv("SSLKEYLOGFILE");
  if (CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    return std::unexpected(std::string("cannot initialise libcurl: ") + curl_easy_strerror(rc));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> InitCurl(bool read_tls_configuration) {
  static const std::expected<void, std::string> kInit = Init(read_tls_configuration);
  return kInit;
}

}  // namespace ob
