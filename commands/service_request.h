// What the handlers share for talking to the service: sending one request
// to the session's service endpoint and reading a JSON answer.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/request.h"
#include "commands/command.h"
#include "commands/failure.h"
#include "util/jsons/jsons.h"

namespace ob {

// The request for `method` to the session's endpoint + `path` (an identifier
// in it stays as typed) with the handler's own headers, carrying the
// session's identity: the one place a request is made for the service.
[[nodiscard]] Request ServiceRequest(const Context& ctx, std::string method, std::string path,
                                     std::optional<std::string> body = {}, Headers headers = {});

// Sends the ServiceRequest for `method`, `path`, `body` and `headers`
// through the context's send function. A request that cannot be made or
// sent is the request failure.
[[nodiscard]] std::expected<std::unique_ptr<Response>, Failure> SendToService(const Context& ctx,
                                                                             std::string method,
                                                                             std::string path,
                                                                             std::optional<std::string> body = {},
                                                                             Headers headers = {});

// The whole answer to a request that must end in `expected`: the status
// failure for another status (the body then is not needed), the request
// failure for a body that could not be read whole, the refusal of one beyond
// kMaxAnswerBytes.
[[nodiscard]] std::expected<std::string, Failure> ReadAnswer(Response& resp, long expected = 200);

using Sent = std::expected<std::unique_ptr<Response>, Failure>;
// The response of a request that must end in `expected`, for handlers that
// read it as it arrives: the request failure, or the status failure for
// another status (the body then is not read).
[[nodiscard]] Sent ExpectStatus(Sent sent, long expected = 200);
// ExpectStatus for the resources whose failure shows the service's answer
// (BodyFailure), as far as it arrived.
[[nodiscard]] Sent ExpectStatusShowingBody(Sent sent, long expected = 200);
// ReadAnswer of a request as SendToService returned it.
[[nodiscard]] std::expected<std::string, Failure> ReadAnswer(Sent sent, long expected = 200);

// The answer as it arrives, for the readers that keep only what they print
// (jsons::StreamList): BodyPieces whose error is the handler's failure.
class AnswerPieces {
 public:
  explicit AnswerPieces(Response& resp, std::size_t limit = kMaxAnswerBytes) : pieces_(resp, limit) {}
  [[nodiscard]] bool Next(std::string& piece);
  // Empty when the whole answer was read.
  const std::optional<Failure>& Error() const { return error_; }

 private:
  BodyPieces pieces_;
  std::optional<Failure> error_;
};

}  // namespace ob
