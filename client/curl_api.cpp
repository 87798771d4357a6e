// Loading libcurl at run time and resolving the functions the client uses.
#include "client/curl_api.h"

#ifdef OB_CURL_LINKED
#include <openssl/crypto.h>

#include "platform/trust.h"
#else
#include <dlfcn.h>
#endif

namespace ob {
namespace {

#ifdef OB_CURL_LINKED
// The release build links a static libcurl: nothing to load, so the table
// holds the linked functions.
std::expected<CurlApi, std::string> Load() {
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
  if (!platform::MayReadTlsConfiguration()) (void)OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  if (CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    return std::unexpected(std::string("cannot initialise libcurl: ") + api.easy_strerror(rc));
  }
  return api;
}
#else

template <typename F>
bool Resolve(void* lib, const char* name, F& slot, std::string& missing) {
  slot = reinterpret_cast<F>(dlsym(lib, name));
  if (slot == nullptr && missing.empty()) missing = name;
  return slot != nullptr;
}

std::expected<CurlApi, std::string> Load() {
  // Never closed: the functions stay in use until the process ends.
  void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = dlerror();
    return std::unexpected(std::string("cannot load libcurl: ") +
                           (why != nullptr ? why : "libcurl.so.4 not found"));
  }
  CurlApi api{};
  std::string missing;
  Resolve(lib, "curl_global_init", api.global_init, missing);
  Resolve(lib, "curl_easy_init", api.easy_init, missing);
  Resolve(lib, "curl_easy_setopt", api.easy_setopt, missing);
  Resolve(lib, "curl_easy_getinfo", api.easy_getinfo, missing);
  Resolve(lib, "curl_easy_pause", api.easy_pause, missing);
  Resolve(lib, "curl_easy_cleanup", api.easy_cleanup, missing);
  Resolve(lib, "curl_easy_strerror", api.easy_strerror, missing);
  Resolve(lib, "curl_multi_init", api.multi_init, missing);
  Resolve(lib, "curl_multi_add_handle", api.multi_add_handle, missing);
  Resolve(lib, "curl_multi_remove_handle", api.multi_remove_handle, missing);
  Resolve(lib, "curl_multi_perform", api.multi_perform, missing);
  Resolve(lib, "curl_multi_poll", api.multi_poll, missing);
  Resolve(lib, "curl_multi_info_read", api.multi_info_read, missing);
  Resolve(lib, "curl_multi_cleanup", api.multi_cleanup, missing);
  Resolve(lib, "curl_multi_strerror", api.multi_strerror, missing);
  Resolve(lib, "curl_slist_append", api.slist_append, missing);
  Resolve(lib, "curl_slist_free_all", api.slist_free_all, missing);
  Resolve(lib, "curl_url", api.url, missing);
  Resolve(lib, "curl_url_set", api.url_set, missing);
  Resolve(lib, "curl_url_get", api.url_get, missing);
  Resolve(lib, "curl_url_cleanup", api.url_cleanup, missing);
  Resolve(lib, "curl_url_strerror", api.url_strerror, missing);
  Resolve(lib, "curl_free", api.free, missing);
  if (!missing.empty()) {
    return std::unexpected("cannot load libcurl: the installed libcurl.so.4 lacks " + missing +
                           " (version 7.80 or later is needed)");
  }
  if (CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    return std::unexpected(std::string("cannot initialise libcurl: ") + api.easy_strerror(rc));
  }
  return api;
}
#endif

}  // namespace

std::expected<const CurlApi*, std::string> LoadCurl() {
  static const std::expected<CurlApi, std::string> kApi = Load();
  if (!kApi) return std::unexpected(kApi.error());
  return &*kApi;
}

}  // namespace ob
