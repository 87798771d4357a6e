// DoRequest: the one way requests reach the service.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ob {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;                // "GET", "POST", "PUT", "DELETE"
  std::string url;                   // full address
  std::optional<std::string> body;   // sent also on GET and DELETE
  Headers headers;                   // the handler's own, in order
};

// A response whose headers have arrived; the body is read as it arrives.
class Response {
 public:
  virtual ~Response() = default;
  virtual long Status() const = 0;
  // The first value of a header (names compared without regard to case);
  // empty when absent.
  virtual std::string Header(std::string_view name) const = 0;
  // Hands over the next piece of the body as it arrives (replacing `chunk`'s
  // content; pieces of up to about 64 KiB). Returns false at the end of
  // the body, or the error text.
  [[nodiscard]] virtual std::expected<bool, std::string> Read(std::string& chunk) = 0;

  // The whole body; a read error ends it and what was read so far is kept.
  std::string ReadAll();
};

// Sends the request with the handler's own headers first, then "Connection:
// Close", "Content-Type: application/json", "X-Auth-Token" (OB_TOKEN) and
// "X-Auth-Project-Id" (OB_SPACE), both read now, and returns once the final
// response's headers have arrived. Redirects are followed up to 10 times;
// the two identity headers go only to the original scheme, host and port,
// and a redirect from https to http is refused. A handler that sets
// "Accept-Encoding" itself gets the body exactly as sent; otherwise
// compression is asked for and undone here. A header value holding CR, LF or
// NUL is refused before anything is sent. The error is the request
// failure's text: "Get https://...: cause" or "parse https://...: cause".
[[nodiscard]] std::expected<std::unique_ptr<Response>, std::string> DoRequest(Request req);

}  // namespace ob
