// The request trace a user asks for with CF_TRACE: each request and response
// as it went over the wire, written through a function the caller gives
// (the client itself prints nothing), with every secret hidden.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/request.h"

namespace ob {

// What hides a secret in the trace.
inline constexpr std::string_view kHidden = "[PRIVATE DATA HIDDEN]";

// The most of a body the trace shows; the rest is counted.
inline constexpr std::size_t kTracedBodyBytes = 64 * 1024;

// Where the trace goes. Every text handed to `write` has each of `secrets`
// replaced by kHidden; `now` gives the time of a block ("2026-12-18T10:00:00Z").
class Trace {
 public:
  using Write = std::function<void(std::string_view text)>;
  using Clock = std::function<std::string()>;
  Trace(Write write, std::vector<std::string> secrets, Clock now);

  void Emit(std::string text) const;
  std::string Now() const { return now_(); }

 private:
  Write write_;
  std::vector<std::string> secrets_;  // longest first, so that a part never hides half of a whole
  Clock now_;
};

// The current time in UTC as a trace block shows it.
std::string TraceTimeNow();

// The secrets a proxy address holds: its password, as written and decoded
// ("http://user:pw@host:3128" gives "pw"); none without one.
std::vector<std::string> ProxySecrets(std::string_view proxy);

using SendRequest = std::function<std::expected<std::unique_ptr<Response>, RequestError>(Request)>;

// `send`, with each request written to `trace` before it goes (the request
// line, the headers as sent with the token hidden, the first
// kTracedBodyBytes of the body) and its response after (status line and
// headers at once; the body as it is read, its first kTracedBodyBytes shown,
// or only its length for a request whose answer is the user's data). The
// body of a failure (status 400 or more) is read ahead, so that it shows
// even when the handler looks only at the status.
SendRequest Traced(SendRequest send, std::shared_ptr<const Trace> trace);

}  // namespace ob
