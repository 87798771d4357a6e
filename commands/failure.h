// The ways a handler fails, as values. The parser alone turns them into
// output and an exit status (shell/parser.cpp).
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace ob {

struct RequestError;

// A handler failure. The parser prints `text` (nothing when it is empty)
// followed by a line break on standard error and ends the process with
// `exit_status`.
struct Failure {
  std::string text;
  // The service's answer that came with the failure (the stream command's
  // body); kept with it, never printed.
  std::string answer;
  int exit_status = 1;

  const std::string& Text() const { return text; }
};

// A failure shown as `text`, already translated by the caller: bad
// command-line input or environment, an unreadable file, a failed write.
Failure TextFailure(std::string text);
// A request that could not be made, sent or read, shown as the request
// layer's text.
Failure RequestFailure(const RequestError& error);
// T("Failed: %s") filled with the reason phrase of `status`.
Failure StatusFailure(long status);
// T("Failed: %s") filled with the response body as received, its control
// characters other than tab and line feed escaped: it goes to the terminal.
Failure BodyFailure(std::string_view body);

// What every handler returns.
using Result = std::expected<void, Failure>;

}  // namespace ob
