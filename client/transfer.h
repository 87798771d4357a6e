// One exchange with one address on a libcurl handle of its own: sent, its
// response headers awaited, its body pulled piece by piece by Read.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>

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
  const ClientEnvironment* env = nullptr;   // the proxy, whose password causes mask; never null when sent
};

class Transfer final : public Response {
 public:
  ~Transfer() override;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sends the request and returns once the headers of the final (non-1xx)
  // response have arrived. The error is the cause alone.
  [[nodiscard]] static std::expected<std::unique_ptr<Transfer>, std::string> Send(Exchange exchange);

  long Status() const override { return status_; }
  std::string Header(std::string_view name) const override;
  std::vector<std::string> HeaderValues(std::string_view name) const override;
  Headers AllHeaders() const override { return headers_; }
  [[nodiscard]] std::expected<bool, std::string> Read(std::string& chunk) override;

 private:
  // Where the exchange stands. Only kSetUp has time limits.
  enum class Phase {
    kSetUp,      // connection, proxy tunnel and TLS being set up
    kRequested,  // the request went out; the final response's headers are awaited
    kReceiving,  // the headers arrived; the body arrives
    kHeld,       // libcurl is paused until the body held here is handed over
    kFinished,   // libcurl is done; what is held is still to be handed over
    kEnded,      // all of the body was handed over and found whole
    kFailed,     // failure_ says why
  };

  explicit Transfer(Exchange exchange);
  std::expected<void, std::string> Start();
  std::expected<void, std::string> AwaitHeaders();
  // Whatever libcurl can do now without waiting, until it brings nothing.
  void Perform();
  void Wait(int timeout_ms);
  void Fail(std::string cause);
  // libcurl's own cause of a failed exchange, any proxy password masked.
  std::string Cause(CURLcode result) const;
  // After the headers: the decoder of the body's coding and the checks of
  // the headers themselves, which read each framing header once.
  std::expected<void, std::string> CheckHeaders();
  // At the end of the body: whether all of it arrived.
  std::expected<void, std::string> CheckEnd();
  void Resume();
  // Whether one of the sockets opened for this exchange has connected.
  bool SocketConnected() const;

  static curl_socket_t OnOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
  static int OnCloseSocket(void* self, curl_socket_t socket);
  static int OnReady(void* self, char*, char*, int, int);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);

  Exchange exchange_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* lines_ = nullptr;
  char error_[CURL_ERROR_SIZE] = {};  // libcurl's words for its failure

  std::vector<curl_socket_t> sockets_;  // open sockets, to see when one connects
  Phase phase_ = Phase::kSetUp;
  std::string failure_;
  unsigned long long arrived_ = 0;  // bytes of headers and body libcurl handed over

  long status_ = 0;          // the final response's, once its headers are complete
  long pending_status_ = 0;  // of the response whose headers are arriving
  std::vector<std::pair<std::string, std::string>> headers_;
  bool close_delimited_ = false;  // the body ends only when the connection closes
  std::string buffer_;  // body received and not yet handed over
  std::unique_ptr<Decoder> decoder_;  // undoes the body's coding, when asked to
  TlsWatch tls_;
};

}  // namespace ob
