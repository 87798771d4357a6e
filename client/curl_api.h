// libcurl, linked, and the table of its functions the client calls through.
#pragma once

#include <curl/curl.h>

#include <expected>
#include <string>

namespace ob {

// The libcurl functions the client uses.
struct CurlApi {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  CURLcode (*easy_pause)(CURL*, int bitmask);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);

  CURLM* (*multi_init)();
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int* running);
  CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd*, unsigned int, int timeout_ms, int* numfds);
  CURLMsg* (*multi_info_read)(CURLM*, int* msgs_left);
  CURLMcode (*multi_cleanup)(CURLM*);
  const char* (*multi_strerror)(CURLMcode);

  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);

  CURLU* (*url)();
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int flags);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char** part, unsigned int flags);
  void (*url_cleanup)(CURLU*);
  const char* (*url_strerror)(CURLUcode);
  void (*free)(void*);
};

// Initialises libcurl, once per process, when the first request is made.
// The error says why it could not be. `read_tls_configuration`: whether the
// TLS library may read its configuration file (platform::ChooseTlsConfiguration),
// as the first call gives it.
[[nodiscard]] std::expected<const CurlApi*, std::string> InitCurl(bool read_tls_configuration);

}  // namespace ob
