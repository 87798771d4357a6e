// What the client sets up and sees of the TLS connections libcurl makes:
// whether the service closed its connection properly (with the close_notify
// alert; a body that ends only when the connection closes is complete only
// then, since a connection cut on the way looks the same to libcurl),
// whether a handshake is under way, and the size of the read buffer.
#pragma once

#include <curl/curl.h>

namespace ob {

struct TlsWatch {
  bool installed = false;     // the alerts of the connection are seen
  bool close_notify = false;  // the service sent close_notify
  int handshakes_begun = 0;   // with the proxy (https) or the service
  int handshakes_done = 0;

  bool HandshakeUnderWay() const { return handshakes_begun > handshakes_done; }
};

// For CURLOPT_SSL_CTX_FUNCTION with the TlsWatch as its data: installs the
// watch on libcurl's OpenSSL context, sizes its connections' read buffer
// for reading ahead, and takes away any key log callback.
CURLcode WatchTls(CURL* easy, void* ssl_ctx, void* watch);

// Forgets every connection watched for `watch` (before it goes away).
void ForgetTlsWatch(const TlsWatch* watch);

// The service's TLS connection of `easy` (none before it stands, or for
// http): reads ahead from now on, as much as its read buffer holds, in one
// call instead of two per record.
void ReadAhead(CURL* easy);

// Whether the service's TLS connection of `easy` holds received bytes that
// libcurl has not taken yet: read ahead, they are invisible to libcurl's
// own check, which sees only the part of one record not yet handed over.
bool TlsHoldsUnread(CURL* easy);

}  // namespace ob
