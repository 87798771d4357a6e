// One exchange driven through libcurl's multi interface, so that the body
// can be pulled by the caller instead of pushed into memory.
#include "client/transfer.h"

#include "client/escape.h"
#include "client/trace.h"
#include "i18n/i18n.h"
#include "platform/socket.h"
#include "platform/trust.h"
#include "util/ascii.h"
#include "util/format.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace ob {
namespace {

// Name resolution and the TCP connection must be done within this time...
constexpr long long kConnectMs = 30'000;
// ...and the TLS handshake (with the proxy's tunnel, if any) within this time
// after the TCP connection stands. libcurl has one limit for both phases, so
// the sockets are watched here.
constexpr long long kHandshakeMs = 10'000;
// libcurl's own limit, only a backstop for the two above.
constexpr long kBackstopMs = kConnectMs + kHandshakeMs;
// Body bytes held before libcurl is told to stop receiving.
constexpr size_t kBufferLimit = 64 * 1024;

// Header values: only blanks and tabs around them are not part of the value.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The next item of a comma-separated list (a header's values, NO_PROXY),
// trimmed as a header value; `rest` moves past it and its comma.
std::string_view NextListItem(std::string_view& rest) {
  const size_t comma = rest.find(',');
  const std::string_view item = Trim(rest.substr(0, comma));
  rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  return item;
}

// Whether libcurl sends a request for `url` (an https address) through a
// proxy taken from the environment, by libcurl's rules: https_proxy or
// HTTPS_PROXY, else all_proxy or ALL_PROXY, unless NO_PROXY (or no_proxy)
// names the host, a domain it lies in, or "*".
bool ProxyInUse(std::string_view url, const ClientEnvironment& env) {
  if (env.proxy.empty()) return false;
  const std::string_view no_proxy = env.no_proxy;
  if (no_proxy.empty()) return true;
  std::string_view host = url.substr(std::min(url.find("://") + 3, url.size()));
  host = host.substr(0, host.find_first_of("/?#"));
  if (size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  if (host.starts_with('[')) {
    host = host.substr(1, host.find(']') - 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  for (std::string_view list = no_proxy; !list.empty();) {
    std::string_view entry = NextListItem(list);
    if (entry == "*") return false;
    if (entry.starts_with('.')) entry.remove_prefix(1);
    if (entry.empty() || entry.size() > host.size()) continue;
    const std::string_view tail = host.substr(host.size() - entry.size());
    if (EqualFold(tail, entry) && (tail.size() == host.size() || host[host.size() - entry.size() - 1] == '.')) {
      return false;
    }
  }
  return true;
}

}  // namespace

Transfer::Transfer(const CurlApi& curl, Exchange exchange)
    : curl_(curl), exchange_(std::move(exchange)) {}

Transfer::~Transfer() {
  ForgetTlsWatch(&tls_);
  if (multi_ != nullptr && easy_ != nullptr) curl_.multi_remove_handle(multi_, easy_);
  if (easy_ != nullptr) curl_.easy_cleanup(easy_);
  if (multi_ != nullptr) curl_.multi_cleanup(multi_);
  if (lines_ != nullptr) curl_.slist_free_all(lines_);
}

std::expected<std::unique_ptr<Transfer>, std::string> Transfer::Send(const CurlApi& curl,
                                                                      Exchange exchange) {
  std::unique_ptr<Transfer> transfer(new Transfer(curl, std::move(exchange)));
  if (auto started = transfer->Start(); !started) return std::unexpected(started.error());
  if (auto headers = transfer->AwaitHeaders(); !headers) return std::unexpected(headers.error());
  return transfer;
}

std::expected<void, std::string> Transfer::Start() {
  multi_ = curl_.multi_init();
  easy_ = curl_.easy_init();
  if (multi_ == nullptr || easy_ == nullptr) return std::unexpected(std::string("out of memory"));
  for (const std::string& line : exchange_.header_lines) {
    curl_slist* grown = curl_.slist_append(lines_, line.c_str());
    if (grown == nullptr) return std::unexpected(std::string("out of memory"));
    lines_ = grown;
  }

  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_.easy_setopt(easy_, option, value);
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
  set(CURLOPT_CONNECTTIMEOUT_MS, kBackstopMs);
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
    return std::unexpected(std::string("cannot set up the request: ") + curl_.easy_strerror(rc));
  }
  // libcurl takes the hook with OpenSSL, which every build links it with; a
  // refusal would only leave the watch uninstalled.
  if (curl_.easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &WatchTls) == CURLE_OK) {
    (void)curl_.easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, static_cast<void*>(&tls_));
  }
  if (CURLMcode mc = curl_.multi_add_handle(multi_, easy_); mc != CURLM_OK) {
    return std::unexpected(std::string("cannot set up the request: ") + curl_.multi_strerror(mc));
  }
  return {};
}

std::expected<void, std::string> Transfer::AwaitHeaders() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const bool tls = exchange_.url.starts_with("https:");
  long long connected_ms = -1;  // when a socket was first seen connected
  while (true) {
    Perform();
    if (headers_done_ || done_) break;
    const long long elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    long long deadline = -1;  // none once the request has gone out
    if (!ready_) {
      if (connected_ms < 0 && SocketConnected()) connected_ms = elapsed;
      if (connected_ms < 0) {
        deadline = kConnectMs;
        if (elapsed >= deadline) failure_ = "connection set-up timed out after 30 seconds";
      } else if (tls) {
        deadline = connected_ms + kHandshakeMs;
        if (elapsed >= deadline) {
          failure_ = TunnelUnanswered() ? "the proxy did not answer the tunnel request within 10 seconds"
                                        : "TLS handshake timed out after 10 seconds";
        }
      }
    }
    if (!failure_.empty()) {
      done_ = true;
      break;
    }
    Wait(static_cast<int>(deadline < 0 ? 1000 : std::clamp(deadline - elapsed, 1LL, 1000LL)));
  }
  if (headers_done_) return CheckHeaders();
  if (!failure_.empty()) return std::unexpected(failure_);
  // libcurl reports a header line beyond its limit as lack of memory.
  if (result_ == CURLE_OUT_OF_MEMORY) return std::unexpected(std::string("response header too large"));
  if (result_ != CURLE_OK) return std::unexpected(Cause());
  return std::unexpected(std::string("the connection closed before a response arrived"));
}

void Transfer::Perform() {
  int running = 0;
  if (CURLMcode mc = curl_.multi_perform(multi_, &running); mc != CURLM_OK) {
    done_ = true;
    failure_ = curl_.multi_strerror(mc);
    return;
  }
  int left = 0;
  while (CURLMsg* msg = curl_.multi_info_read(multi_, &left)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
      done_ = true;
      result_ = msg->data.result;
    }
  }
}

void Transfer::Wait(int timeout_ms) {
  int ready = 0;
  if (CURLMcode mc = curl_.multi_poll(multi_, nullptr, 0, timeout_ms, &ready); mc != CURLM_OK) {
    done_ = true;
    failure_ = curl_.multi_strerror(mc);
  }
}

bool Transfer::TunnelUnanswered() const {
  long code = 0;
  if (curl_.easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &code) != CURLE_OK || code != 0) return false;
  return ProxyInUse(exchange_.url, *exchange_.env);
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
  static_cast<Transfer*>(self)->ready_ = true;
  return CURL_PREREQFUNC_OK;
}

std::string Transfer::Cause() const {
  if (error_[0] == '\0') return curl_.easy_strerror(result_);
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
  for (const auto& [key, value] : headers_) {
    if (!EqualFold(key, "Content-Length")) continue;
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
  if (exchange_.decode) {
    // A coding named on two lines is one list: both were applied.
    std::string codings;
    for (const std::string& value : HeaderValues("Content-Encoding")) {
      codings += (codings.empty() ? "" : ", ") + value;
    }
    auto decoder = Decoder::For(codings);
    if (!decoder) return std::unexpected(decoder.error());
    decoder_ = std::move(*decoder);
  }
  return {};
}

bool Transfer::CloseDelimited() const {
  if (exchange_.method == "HEAD" || status_ == 204 || status_ == 304) return false;
  if (!Header("Content-Length").empty()) return false;
  return Lower(Header("Transfer-Encoding")).find("chunked") == std::string::npos;
}

std::expected<void, std::string> Transfer::CheckEnd() {
  if (decoder_ != nullptr) {
    if (auto ended = decoder_->Finish(); !ended) return ended;
  }
  // Without a length, only the close_notify alert tells a whole body from
  // one whose connection was cut.
  if (tls_.installed && !tls_.close_notify && CloseDelimited()) {
    return std::unexpected(
        std::string("the connection closed without TLS close_notify before the answer was known to be complete"));
  }
  return {};
}

void Transfer::Resume() {
  if (!paused_) return;
  paused_ = false;
  curl_.easy_pause(easy_, CURLPAUSE_CONT);  // may refill buffer_ at once
}

std::expected<bool, std::string> Transfer::Read(std::string& chunk) {
  chunk.clear();
  while (true) {
    if (!buffer_.empty()) {
      if (decoder_ == nullptr) {
        chunk.swap(buffer_);
        Resume();
        return true;
      }
      const size_t held = buffer_.size();
      if (auto decoded = decoder_->Decode(buffer_, chunk, kBufferLimit); !decoded) {
        done_ = true;
        failure_ = decoded.error();
        return std::unexpected(failure_);
      }
      if (buffer_.size() < kBufferLimit) Resume();
      if (!chunk.empty()) return true;
      // Bytes used without output yet: go on; none used: more must arrive.
      if (buffer_.size() != held) continue;
    }
    if (done_) {
      if (!failure_.empty()) return std::unexpected(failure_);
      if (result_ != CURLE_OK) return std::unexpected(Cause());
      if (!checked_end_) {
        checked_end_ = true;
        if (auto whole = CheckEnd(); !whole) {
          failure_ = whole.error();
          return std::unexpected(failure_);
        }
      }
      return false;
    }
    if (paused_) {
      Resume();
      continue;
    }
    const size_t had = buffer_.size();
    Perform();
    if (buffer_.size() == had && !done_) Wait(1000);
  }
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (t->headers_done_) return n;  // trailers are not part of the response headers
  if (line.starts_with("HTTP/")) {
    // A new status line: anything before it belonged to an interim response.
    t->headers_.clear();
    t->status_ = 0;
    if (size_t space = line.find(' '); space != std::string_view::npos) {
      t->status_ = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    }
  } else if (line.empty()) {
    t->headers_done_ = t->status_ >= 200;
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
    t->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  t->buffer_.append(data, n);
  return n;
}

}  // namespace ob
