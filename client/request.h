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
  // Hands over the next piece of the body (replacing `chunk`'s content).
  // Returns false at the end of the body, or the error text.
  [[nodiscard]] virtual std::expected<bool, std::string> Read(std::string& chunk) = 0;

  // The whole body; a read error ends it and what was read so far is kept.
  std::string ReadAll();
};

// Creates the request's address check, adds "Connection: Close",
// "Content-Type: application/json", "X-Auth-Token" (OB_TOKEN) and
// "X-Auth-Project-Id" (OB_SPACE), sends it and returns once the response
// headers have arrived. The error is the request failure's text:
// "Get https://...: cause" or "parse https://...: cause".
[[nodiscard]] std::expected<std::unique_ptr<Response>, std::string> DoRequest(Request req);

}  // namespace ob
