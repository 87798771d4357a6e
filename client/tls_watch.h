// Whether the service closed its TLS connection properly (with the
// close_notify alert). A body that ends only when the connection closes is
// complete only then: a connection cut on the way looks the same to libcurl.
#pragma once

#include <curl/curl.h>

namespace ob {

struct TlsWatch {
  bool installed = false;     // the alerts of the connection are seen
  bool close_notify = false;  // the service sent close_notify
};

// For CURLOPT_SSL_CTX_FUNCTION with the TlsWatch as its data: installs the
// watch on libcurl's OpenSSL context, and takes away any key log callback.
CURLcode WatchTls(CURL* easy, void* ssl_ctx, void* watch);

// Forgets every connection watched for `watch` (before it goes away).
void ForgetTlsWatch(const TlsWatch* watch);

}  // namespace ob
