// libcurl's functions in one table, and its initialisation. Every build links
// libcurl with OpenSSL as its TLS library (the development build the
// system's, the release build its own static one).
#include "client/curl_api.h"

#include <openssl/crypto.h>

#include "platform/env.h"

namespace ob {
namespace {

std::expected<CurlApi, std::string> Init(bool read_tls_configuration) {
  // Older libcurl headers declare curl_url_get without the const.
  auto url_get = [](const CURLU* u, CURLUPart what, char** part, unsigned int flags) {
    return curl_url_get(const_cast<CURLU*>(u), what, part, flags);
  };
  CurlApi api{&curl_global_init, &curl_easy_init, &curl_easy_setopt, &curl_easy_getinfo,
              &curl_easy_pause, &curl_easy_cleanup, &curl_easy_strerror, &curl_multi_init,
              &curl_multi_add_handle, &curl_multi_remove_handle, &curl_multi_perform,
              &curl_multi_poll, &curl_multi_info_read, &curl_multi_cleanup, &curl_multi_strerror,
              &curl_slist_append, &curl_slist_free_all, &curl_url, &curl_url_set, url_get,
              &curl_url_cleanup, &curl_url_strerror, &curl_free};
  // OpenSSL reads its configuration once, at its first initialisation; told
  // first not to, it never does.
  if (!read_tls_configuration) (void)OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  // libcurl opens the file SSLKEYLOGFILE names when it initialises and logs
  // the secrets of every TLS connection there, those that carry the access
  // token included. The plugin writes no such file.
  platform::UnsetEnv("SSLKEYLOGFILE");
  if (CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    return std::unexpected(std::string("cannot initialise libcurl: ") + api.easy_strerror(rc));
  }
  return api;
}

}  // namespace

std::expected<const CurlApi*, std::string> InitCurl(bool read_tls_configuration) {
  static const std::expected<CurlApi, std::string> kApi = Init(read_tls_configuration);
  if (!kApi) return std::unexpected(kApi.error());
  return &*kApi;
}

}  // namespace ob
