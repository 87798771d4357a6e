// One exchange driven through libcurl's multi interface, so that the body
// can be pulled by the caller instead of pushed into memory.
//
// The causes this file words are the client's own, in English like
// libcurl's and the system's, beside which they stand in a request failure
// ("Get <address>: <cause>"); the plugin's own messages are translated
// where they are made.
#include "client/transfer.h"

#include "client/escape.h"
#include "client/trace.h"
#include "platform/socket.h"
#include "platform/trust.h"
#include "util/ascii.h"
#include "util/format.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdlib>

namespace ob {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Name resolution and the TCP connection must be done within this time...
constexpr seconds kConnectTime{30};
// ...and the TLS handshake (with the proxy's tunnel, if any) within this time
// after the TCP connection stands. libcurl has one limit for both phases, so
// the sockets are watched here.
constexpr seconds kHandshakeTime{10};
// libcurl's own limit, only a backstop for the two above.
constexpr milliseconds kBackstop = kConnectTime + kHandshakeTime;
// Body bytes held before libcurl is told to stop receiving.
constexpr size_t kBufferLimit = 64 * 1024;

std::string InSeconds(seconds time) { return std::to_string(time.count()) + " seconds"; }

// Header values: only blanks and tabs around them are not part of the value.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The next item of a comma-separated header value, trimmed; `rest` moves
// past it and its comma.
std::string_view NextListItem(std::string_view& rest) {
  const size_t comma = rest.find(',');
  const std::string_view item = Trim(rest.substr(0, comma));
  rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  return item;
}

}  // namespace

Transfer::Transfer(Exchange exchange) : exchange_(std::move(exchange)) {}

Transfer::~Transfer() {
  ForgetTlsWatch(&tls_);
  if (multi_ != nullptr && easy_ != nullptr) curl_multi_remove_handle(multi_, easy_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  if (lines_ != nullptr) curl_slist_free_all(lines_);
}

std::expected<std::unique_ptr<Transfer>, std::string> Transfer::Send(Exchange exchange) {
  std::unique_ptr<Transfer> transfer(new Transfer(std::move(exchange)));
  if (auto started = transfer->Start(); !started) return std::unexpected(started.error());
  if (auto headers = transfer->AwaitHeaders(); !headers) return std::unexpected(headers.error());
  return transfer;
}

std::expected<void, std::string> Transfer::Start() {
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  if (multi_ == nullptr || easy_ == nullptr) return std::unexpected(std::string("out of memory"));
  for (const std::string& line : exchange_.header_lines) {
    curl_slist* grown = curl_slist_append(lines_, line.c_str());
    if (grown == nullptr) return std::unexpected(std::string("out of memory"));
    lines_ = grown;
  }

  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(easy_, option, value);
  };
  set(CURLOPT_ERRORBUFFER, static_cast<char*>(error_));
  set(CURLOPT_URL, exchange_.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_PATH_AS_IS, 1L);  // "/../" in an identifier is sent as typed
  // HTTP/1.1 keeps "Connection: Close" meaningful: one connection per request.
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_HTTPHEADER, lines_);
  const std::string& method = exchange_.method;
  if (exchange_.body) {
    set(CURLOPT_POSTFIELDS, exchange_.body->data());
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange_.body->size()));
    if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else {
    set(CURLOPT_HTTPGET, 1L);
    if (method != "GET") set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  // The body is decoded here rather than by libcurl, which takes a
  // compressed stream that ends early for a complete one. A coding that
  // arrives unasked is undone all the same.
  if (exchange_.decode && exchange_.offer_codings) set(CURLOPT_ACCEPT_ENCODING, kAcceptedCodings);
  set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kBackstop.count()));
  // No signal handling around every call into libcurl: names are resolved
  // on a thread of libcurl's own, not under an alarm, and its sockets send
  // without raising SIGPIPE (MSG_NOSIGNAL, SO_NOSIGPIPE). SIGPIPE from
  // standard output stays what it is for the rest of the program.
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  set(CURLOPT_TCP_KEEPIDLE, 30L);
  set(CURLOPT_TCP_KEEPINTVL, 30L);
  const platform::Trust& trust = *exchange_.trust;
  const char* no_path = nullptr;
  set(CURLOPT_CAPATH, trust.dirs.empty() ? no_path : trust.dirs.c_str());
  set(CURLOPT_CAINFO, trust.file.empty() ? no_path : trust.file.c_str());
  if (trust.system_store) set(CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_OPENSOCKETFUNCTION, &Transfer::OnOpenSocket);
  set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(this));
  set(CURLOPT_CLOSESOCKETFUNCTION, &Transfer::OnCloseSocket);
  set(CURLOPT_CLOSESOCKETDATA, static_cast<void*>(this));
  set(CURLOPT_PREREQFUNCTION, &Transfer::OnReady);
  set(CURLOPT_PREREQDATA, static_cast<void*>(this));
  set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  set(CURLOPT_HEADERDATA, static_cast<void*>(this));
  set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(this));
  if (rc != CURLE_OK) {
    return std::unexpected(std::string("cannot set up the request: ") + curl_easy_strerror(rc));
  }
  // libcurl takes the hook with OpenSSL, which every build links it with; a
  // refusal would only leave the watch uninstalled.
  if (curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &WatchTls) == CURLE_OK) {
    (void)curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, static_cast<void*>(&tls_));
  }
  if (CURLMcode mc = curl_multi_add_handle(multi_, easy_); mc != CURLM_OK) {
    return std::unexpected(std::string("cannot set up the request: ") + curl_multi_strerror(mc));
  }
  return {};
}

void Transfer::Fail(std::string cause) {
  phase_ = Phase::kFailed;
  failure_ = std::move(cause);
}

std::expected<void, std::string> Transfer::AwaitHeaders() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const bool tls = exchange_.url.starts_with("https:");
  std::optional<milliseconds> connected;  // when a socket was first seen connected
  while (true) {
    Perform();
    if (phase_ != Phase::kSetUp && phase_ != Phase::kRequested) break;
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    std::optional<milliseconds> deadline;  // none once the request has gone out
    if (phase_ == Phase::kSetUp) {
      if (!connected && SocketConnected()) connected = elapsed;
      if (!connected) {
        deadline = kConnectTime;
        if (elapsed >= *deadline) Fail("connection set-up timed out after " + InSeconds(kConnectTime));
      } else if (tls) {
        deadline = *connected + kHandshakeTime;
        // Between the TCP connection and the service's TLS connection only
        // a proxy's tunnel (and its TLS, for an https proxy) can stand: no
        // handshake under way means the tunnel was not answered.
        if (elapsed >= *deadline) {
          Fail(tls_.HandshakeUnderWay()
                   ? "TLS handshake timed out after " + InSeconds(kHandshakeTime)
                   : "the proxy did not answer the tunnel request within " + InSeconds(kHandshakeTime));
        }
      }
    }
    if (phase_ == Phase::kFailed) break;
    const long long wait = deadline ? std::clamp<long long>((*deadline - elapsed).count(), 1, 1000) : 1000;
    Wait(static_cast<int>(wait));
  }
  if (status_ != 0) return CheckHeaders();
  if (phase_ == Phase::kFailed) return std::unexpected(failure_);
  return std::unexpected(std::string("the connection closed before a response arrived"));
}

void Transfer::Perform() {
  while (true) {
    const unsigned long long before = arrived_;
    int running = 0;
    if (CURLMcode mc = curl_multi_perform(multi_, &running); mc != CURLM_OK) {
      Fail(curl_multi_strerror(mc));
      return;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE || msg->easy_handle != easy_ || phase_ == Phase::kFailed) continue;
      const CURLcode result = msg->data.result;
      // libcurl reports a header line beyond its limit as lack of memory.
      if (result == CURLE_OUT_OF_MEMORY && status_ == 0) {
        Fail("response header too large");
      } else if (result != CURLE_OK) {
        Fail(Cause(result));
      } else {
        phase_ = Phase::kFinished;
      }
    }
    // Bytes read ahead lie where libcurl's check for more to read does not
    // look: it is made to look again (pausing and resuming is the one way
    // its interface offers), for as long as that brings something.
    if (arrived_ == before || (phase_ != Phase::kRequested && phase_ != Phase::kReceiving) ||
        !TlsHoldsUnread(easy_)) {
      return;
    }
    curl_easy_pause(easy_, CURLPAUSE_RECV);
    curl_easy_pause(easy_, CURLPAUSE_CONT);
  }
}

void Transfer::Wait(int timeout_ms) {
  int ready = 0;
  if (CURLMcode mc = curl_multi_poll(multi_, nullptr, 0, timeout_ms, &ready); mc != CURLM_OK) {
    Fail(curl_multi_strerror(mc));
  }
}

bool Transfer::SocketConnected() const {
  for (curl_socket_t socket : sockets_) {
    if (platform::HasPeer(socket)) return true;
  }
  return false;
}

curl_socket_t Transfer::OnOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
  auto* t = static_cast<Transfer*>(self);
  curl_socket_t socket = platform::OpenSocket(address->family, address->socktype, address->protocol);
  if (socket != CURL_SOCKET_BAD) t->sockets_.push_back(socket);
  return socket;
}

int Transfer::OnCloseSocket(void* self, curl_socket_t socket) {
  auto* t = static_cast<Transfer*>(self);
  std::erase(t->sockets_, socket);
  return platform::CloseSocket(socket);
}

int Transfer::OnReady(void* self, char*, char*, int, int) {
  auto* t = static_cast<Transfer*>(self);
  if (t->phase_ == Phase::kSetUp) t->phase_ = Phase::kRequested;
  ReadAhead(t->easy_);
  return CURL_PREREQFUNC_OK;
}

std::string Transfer::Cause(CURLcode result) const {
  if (error_[0] == '\0') return curl_easy_strerror(result);
  // libcurl quotes a proxy address it cannot use whole, password and all.
  std::string cause = error_;
  constexpr std::string_view kMasked = "***";
  for (const std::string& secret : ProxySecrets(exchange_.env != nullptr ? exchange_.env->proxy : "")) {
    for (std::size_t at = cause.find(secret); at != std::string::npos; at = cause.find(secret, at + kMasked.size())) {
      cause.replace(at, secret.size(), kMasked);
    }
  }
  return cause;
}

std::string Transfer::Header(std::string_view name) const {
  for (const auto& [key, value] : headers_) {
    if (EqualFold(key, name)) return value;
  }
  return {};
}

std::vector<std::string> Transfer::HeaderValues(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers_) {
    if (EqualFold(key, name)) values.push_back(value);
  }
  return values;
}

std::expected<void, std::string> Transfer::CheckHeaders() {
  std::string length;
  for (const std::string& value : HeaderValues("Content-Length")) {
    if (!length.empty() && value != length) {
      return std::unexpected(std::string("the answer states two different Content-Length values"));
    }
    length = value;
  }
  // libcurl undoes one "chunked" alone: a body in any other transfer coding,
  // or chunked twice (on one line or two), would reach the caller still
  // coded. So exactly one "chunked", or none.
  std::vector<std::string> codings;
  for (const std::string& value : HeaderValues("Transfer-Encoding")) {
    for (std::string_view rest = value; !rest.empty();) {
      const std::string_view coding = NextListItem(rest);
      if (!coding.empty()) codings.emplace_back(coding);
    }
  }
  for (const std::string& coding : codings) {
    if (!EqualFold(coding, "chunked")) return std::unexpected("unsupported transfer coding \"" + coding + "\"");
  }
  if (codings.size() > 1) {
    std::string all;
    for (const std::string& coding : codings) all += (all.empty() ? "" : ", ") + coding;
    return std::unexpected("unsupported transfer coding \"" + all + "\"");
  }
  const bool chunked = codings.size() == 1;
  close_delimited_ = exchange_.method != "HEAD" && status_ != 204 && status_ != 304 && length.empty() && !chunked;
  if (exchange_.decode) {
    // A coding named on two lines is one list: both were applied.
    std::string content_codings;
    for (const std::string& value : HeaderValues("Content-Encoding")) {
      content_codings += (content_codings.empty() ? "" : ", ") + value;
    }
    auto decoder = Decoder::For(content_codings);
    if (!decoder) return std::unexpected(decoder.error());
    decoder_ = std::move(*decoder);
  }
  return {};
}

std::expected<void, std::string> Transfer::CheckEnd() {
  if (decoder_ != nullptr) {
    if (auto ended = decoder_->Finish(); !ended) return ended;
  }
  // Without a length, only the close_notify alert tells a whole body from
  // one whose connection was cut.
  if (tls_.installed && !tls_.close_notify && close_delimited_) {
    return std::unexpected(
        std::string("the connection closed without TLS close_notify before the answer was known to be complete"));
  }
  return {};
}

void Transfer::Resume() {
  if (phase_ != Phase::kHeld) return;
  phase_ = Phase::kReceiving;
  curl_easy_pause(easy_, CURLPAUSE_CONT);  // may refill buffer_ at once
}

std::expected<bool, std::string> Transfer::Read(std::string& chunk) {
  chunk.clear();
  while (true) {
    // A piece is topped up with what libcurl can give at once (the part it
    // was paused on, alone, would make a small piece and a small write).
    if (!buffer_.empty() && buffer_.size() < kBufferLimit && phase_ == Phase::kReceiving) Perform();
    // What arrived is handed over before a failure that came after it.
    if (!buffer_.empty()) {
      if (decoder_ == nullptr) {
        chunk.swap(buffer_);
        Resume();
        return true;
      }
      const size_t held = buffer_.size();
      if (auto decoded = decoder_->Decode(buffer_, chunk, kBufferLimit); !decoded) {
        buffer_.clear();
        Fail(decoded.error());
        return std::unexpected(failure_);
      }
      if (buffer_.size() < kBufferLimit) Resume();
      if (!chunk.empty()) return true;
      // Bytes used without output yet: go on; none used: more must arrive.
      if (buffer_.size() != held) continue;
    }
    switch (phase_) {
      case Phase::kFailed:
        return std::unexpected(failure_);
      case Phase::kEnded:
        return false;
      case Phase::kFinished:
        if (auto whole = CheckEnd(); !whole) {
          Fail(whole.error());
          continue;
        }
        phase_ = Phase::kEnded;
        return false;
      case Phase::kHeld:
        Resume();
        continue;
      default: {
        const unsigned long long had = arrived_;
        Perform();
        if (arrived_ == had && (phase_ == Phase::kReceiving || phase_ == Phase::kRequested)) Wait(1000);
      }
    }
  }
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t n = size * count;
  t->arrived_ += n;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (t->status_ != 0) return n;  // trailers are not part of the response headers
  if (line.starts_with("HTTP/")) {
    // A new status line: anything before it belonged to an interim response.
    t->headers_.clear();
    t->pending_status_ = 0;
    if (size_t space = line.find(' '); space != std::string_view::npos) {
      t->pending_status_ = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    }
  } else if (line.empty()) {
    if (t->pending_status_ >= 200) {
      t->status_ = t->pending_status_;
      if (t->phase_ == Phase::kSetUp || t->phase_ == Phase::kRequested) t->phase_ = Phase::kReceiving;
    }
  } else if ((line.front() == ' ' || line.front() == '\t') && !t->headers_.empty()) {
    t->headers_.back().second += ' ';
    t->headers_.back().second += Trim(line);
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    t->headers_.emplace_back(std::string(Trim(line.substr(0, colon))),
                             std::string(Trim(line.substr(colon + 1))));
  }
  return n;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t n = size * count;
  if (!t->buffer_.empty() && t->buffer_.size() + n > kBufferLimit) {
    t->phase_ = Phase::kHeld;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (t->buffer_.capacity() < kBufferLimit) t->buffer_.reserve(kBufferLimit);
  t->buffer_.append(data, n);
  t->arrived_ += n;
  return n;
}

}  // namespace ob
