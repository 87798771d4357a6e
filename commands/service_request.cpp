// Sending the handlers' requests.
#include "commands/service_request.h"

namespace ob {

// Builds requests from the session's identity, sends them through the context, and turns transport
// errors and unexpected statuses into failures. A handler passes the result of SendToService
// straight to ReadAnswer for the whole body, or to an ExpectStatus function to keep the response
// open for reading in pieces.
Request ServiceRequest(const Context& ctx, std::string method, std::string path, std::optional<std::string> body,
                       Headers headers) {
  // The endpoint and path are joined with nothing between them, so the path has to bring its own
  // leading slash.
  return Request{std::move(method), ctx.session.endpoint + path, std::move(body), std::move(headers),
                 ctx.session.token, ctx.session.space};
}

std::expected<std::unique_ptr<Response>, Failure> SendToService(const Context& ctx, std::string method,
                                                                std::string path, std::optional<std::string> body,
                                                                Headers headers) {
  auto resp = ctx.send(ServiceRequest(ctx, std::move(method), std::move(path), std::move(body), std::move(headers)));
  if (!resp) return std::unexpected(RequestFailure(resp.error()));
  return std::move(*resp);
}

std::expected<std::string, Failure> ReadAnswer(Response& resp, long expected) {
  if (resp.Status() != expected) return std::unexpected(StatusFailure(resp.Status()));
  auto body = ReadBody(resp);
  if (!body) return std::unexpected(RequestFailure(body.error()));
  return std::move(*body);
}

Sent ExpectStatus(Sent sent, long expected) {
  // An earlier failure passes through untouched, which lets handlers nest the calls and test the
  // result once.
  if (!sent) return sent;
  if ((*sent)->Status() != expected) return std::unexpected(StatusFailure((*sent)->Status()));
  return sent;
}

Sent ExpectStatusShowingBody(Sent sent, long expected) {
  if (!sent) return sent;
  // The body is read here, while sent still owns the response; returning the failure then releases
  // it.
  if ((*sent)->Status() != expected) return std::unexpected(BodyFailure(ReadShownBody(**sent).text));
  return sent;
}

std::expected<std::string, Failure> ReadAnswer(Sent sent, long expected) {
  if (!sent) return std::unexpected(std::move(sent.error()));
  return ReadAnswer(**sent, expected);
}

bool AnswerPieces::Next(std::string& piece) {
  if (pieces_.Next(piece)) return true;
  // False from Next means either the end or an error, so callers have to look at Error()
  // afterwards. The first failure is kept if Next is called again.
  if (pieces_.Error() && !error_) error_ = RequestFailure(*pieces_.Error());
  return false;
}

}  // namespace ob
