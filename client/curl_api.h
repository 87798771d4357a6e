// libcurl, loaded with dlopen when the first request is made, so that
// commands that send nothing (help, metadata) never pay for loading it.
#pragma once

#include <curl/curl.h>

#include <expected>
#include <string>

namespace ob {

// The libcurl functions the client uses. <curl/curl.h> supplies only types
// and constants; nothing here links against the library.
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

// Loads libcurl.so.4 and initialises it, once per process. The error says
// why the library could not be used.
[[nodiscard]] std::expected<const CurlApi*, std::string> LoadCurl();

}  // namespace ob
