// DoRequest: the one way requests reach the service.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ob {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Why a request failed. `text` is what the user is shown; callers choose by
// `kind`, never by the text.
struct RequestError {
  enum class Kind {
    kBadAddress,  // the address could not be read: "parse <address>: ..."
    kNotSent,     // refused before sending (scheme, method, header, library)
    kExchange,    // the exchange or a redirect failed
    kBody,        // the body could not be read whole, or did not decode
    kTooLarge,    // the body is beyond the caller's limit
  };
  Kind kind;
  std::string text;
  // What the user should know though the request went on (see
  // Response::Warnings); written by whoever shows the failure.
  std::vector<std::string> warnings = {};
};

// What requests take from the environment, read once at start-up by the
// shell (platform::Environment).
struct ClientEnvironment {
  std::string cert_file;     // SSL_CERT_FILE: further trusted roots, a bundle
  std::string cert_dir;      // SSL_CERT_DIR: further hashed certificate folders
  std::string openssl_conf;  // OPENSSL_CONF
  // The proxy libcurl takes for https addresses (libcurl reads it, and
  // NO_PROXY, itself): its password is masked in libcurl's causes.
  std::string proxy;
};

struct Request {
  std::string method;                // "GET", "POST", "PUT", "DELETE"
  std::string url;                   // full address
  std::optional<std::string> body;   // sent also on GET and DELETE
  Headers headers;                   // the handler's own, in order
  std::string token;                 // sent as "X-Auth-Token"
  std::string project;               // the space's GUID, sent as "X-Auth-Project-Id"
  // Whether compression is asked for. Without it a compressed answer is
  // still undone; transfers whose ranges count plain bytes go without.
  bool compress = true;
  // Headers that go only to the original scheme, host and port, like the
  // identity (they name what only that service may know).
  std::vector<std::string> origin_only = {};
  // The answer is the user's data (events downloaded or streamed): a trace
  // shows only its length.
  bool user_data = false;
};

// A response whose headers have arrived; the body is read as it arrives.
class Response {
 public:
  virtual ~Response() = default;
  virtual long Status() const = 0;
  // The first value of a header (names compared without regard to case);
  // empty when absent.
  virtual std::string Header(std::string_view name) const = 0;
  // Every value the header was given, in order (a header sent twice, or a
  // list split over lines); by default the first value alone.
  virtual std::vector<std::string> HeaderValues(std::string_view name) const;
  // Every header as it arrived, in order (for the trace); none by default.
  virtual Headers AllHeaders() const { return {}; }
  // Hands over the next piece of the body as it arrives (replacing `chunk`'s
  // content; pieces of up to about 64 KiB). Returns false at the end of
  // the body, or the error text.
  [[nodiscard]] virtual std::expected<bool, std::string> Read(std::string& chunk) = 0;

  // The request failure's text for a cause met while reading the body:
  // "Get <address>: <cause>", control characters escaped.
  std::string Failed(std::string_view cause) const;
  // Set by DoRequest: "Get <address>", the request as failures name it.
  void SetRequestName(std::string name) { request_name_ = std::move(name); }
  const std::string& RequestName() const { return request_name_; }

  // What the user should know though the request went on (a trusted-roots
  // setting that was left out), already translated, one line each. The
  // client prints nothing: whoever sent the request writes them.
  const std::vector<std::string>& Warnings() const { return warnings_; }
  void SetWarnings(std::vector<std::string> warnings) { warnings_ = std::move(warnings); }

 private:
  std::string request_name_;
  std::vector<std::string> warnings_;
};

// The most a JSON answer may hold once decoded; a larger one is refused
// rather than read into memory.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{1} << 30;

// Reads the whole body of `resp`. A read error, a cut or a body that did not
// decode is the request failure's text; a body beyond `limit` bytes is
// refused with a translated message.
[[nodiscard]] std::expected<std::string, RequestError> ReadBody(Response& resp,
                                                               std::size_t limit = kMaxAnswerBytes);

// The body piece by piece, for readers that keep only part of it: a read
// error or a body beyond `limit` bytes ends the pieces, and Error says which
// (the same errors as ReadBody).
class BodyPieces {
 public:
  explicit BodyPieces(Response& resp, std::size_t limit = kMaxAnswerBytes) : resp_(resp), limit_(limit) {}
  [[nodiscard]] bool Next(std::string& piece);
  // Empty when the whole body was read.
  const std::optional<RequestError>& Error() const { return error_; }

 private:
  Response& resp_;
  std::size_t limit_;
  std::size_t read_ = 0;
  std::optional<RequestError> error_;
};
// The most of a failure's body that is shown to the user.
inline constexpr std::size_t kMaxShownBytes = std::size_t{1} << 20;

// The body of a failure as it is shown: at most kMaxShownBytes of it (cut
// between characters), then a translated note of how many bytes were left
// out. The rest is read without being kept, up to kMaxAnswerBytes, where
// reading stops. `error` says why the body ended early; `text` then holds
// what came.
struct ShownBody {
  std::string text;
  std::optional<RequestError> error;
};
[[nodiscard]] ShownBody ReadShownBody(Response& resp);

// The translated refusal of an answer beyond `limit` bytes.
std::string AnswerTooLarge(std::size_t limit);

// Sends the request with the handler's own headers first, then "Connection:
// Close", "Content-Type: application/json", "X-Auth-Token" (`token`) and
// "X-Auth-Project-Id" (`project`), and returns once the final
// response's headers have arrived. Redirects are followed up to 10 times;
// the two identity headers and those named in `origin_only` go only to the
// original scheme, host and port, and a redirect from https to http is
// refused. A handler that sets
// "Accept-Encoding" itself gets the body exactly as sent; otherwise
// compression is asked for and undone here. A header value holding CR, LF or
// NUL is refused before anything is sent. The error's text is the request
// failure's: "Get https://...: cause" or "parse https://...: cause",
// control characters in it escaped. The trusted roots and the TLS library's
// configuration follow `env`; what of them was left out comes back as
// warnings, with the response or with the error.
[[nodiscard]] std::expected<std::unique_ptr<Response>, RequestError> DoRequest(Request req,
                                                                              const ClientEnvironment& env);

}  // namespace ob
