// One exchange with one address on a libcurl handle of its own: sent, its
// response headers awaited, its body pulled piece by piece by Read.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/curl_api.h"
#include "client/decoder.h"
#include "client/request.h"
#include "client/tls_watch.h"
#include "platform/trust.h"

namespace ob {

struct Exchange {
  std::string method;                       // as sent on the request line
  std::string url;                          // escaped absolute address
  std::shared_ptr<const std::string> body;  // null: no body
  std::vector<std::string> header_lines;    // complete "Name: value" lines
  bool decode = true;                       // undo the body's content coding
  bool offer_codings = true;                // with decode: ask for compression
  std::shared_ptr<const platform::Trust> trust;  // the roots to verify the server with
  const ClientEnvironment* env = nullptr;   // the proxy settings; never null when sent
};

class Transfer final : public Response {
 public:
  ~Transfer() override;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sends the request and returns once the headers of the final (non-1xx)
  // response have arrived. The error is the cause alone.
  [[nodiscard]] static std::expected<std::unique_ptr<Transfer>, std::string> Send(
      const CurlApi& curl, Exchange exchange);

  long Status() const override { return status_; }
  std::string Header(std::string_view name) const override;
  std::vector<std::string> HeaderValues(std::string_view name) const override;
  Headers AllHeaders() const override { return headers_; }
  [[nodiscard]] std::expected<bool, std::string> Read(std::string& chunk) override;

 private:
  explicit Transfer(const CurlApi& curl, Exchange exchange);
  std::expected<void, std::string> Start();
  std::expected<void, std::string> AwaitHeaders();
  // One round of work: whatever libcurl can do now without waiting.
  void Perform();
  void Wait(int timeout_ms);
  std::string Cause() const;
  // After the headers: the decoder of the body's coding and the checks of
  // the headers themselves.
  std::expected<void, std::string> CheckHeaders();
  // Whether the body ends only when the connection closes.
  bool CloseDelimited() const;
  // At the end of the body: whether all of it arrived.
  std::expected<void, std::string> CheckEnd();
  void Resume();

  // Whether a proxy stands between and has not answered the CONNECT request.
  bool TunnelUnanswered() const;
  // Whether one of the sockets opened for this exchange has connected.
  bool SocketConnected() const;

  static curl_socket_t OnOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
  static int OnCloseSocket(void* self, curl_socket_t socket);
  static int OnReady(void* self, char*, char*, int, int);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);

  const CurlApi& curl_;
  Exchange exchange_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* lines_ = nullptr;
  char error_[CURL_ERROR_SIZE] = {};

  std::vector<curl_socket_t> sockets_;  // open sockets, to see when one connects
  bool ready_ = false;  // connected, tunnel and TLS set up: the request goes out

  long status_ = 0;
  bool headers_done_ = false;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string buffer_;  // body received and not yet handed over
  bool paused_ = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  std::string failure_;  // a cause found by this code rather than by libcurl
  std::unique_ptr<Decoder> decoder_;  // undoes the body's coding, when asked to
  TlsWatch tls_;
  bool checked_end_ = false;
};

}  // namespace ob
