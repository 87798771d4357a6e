// The ways a handler fails, as values. The parser alone turns them into
// output and an exit status (shell/parser.cpp).
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ob {

// A handler failure. `texts` holds the errors in order; the parser prints the
// first one (nothing when it is empty) followed by a line break on standard
// error and ends the process with `exit_status`. Later elements exist only
// because the service's answer is part of some failures (the stream command's
// body) and are never printed.
struct Failure {
  std::vector<std::string> texts;
  int exit_status = 1;

  const std::string& Text() const;  // first text, or empty
};

// Bad command-line input or environment, found before any request.
// The caller passes the already translated text.
Failure CommandError(std::string text);
// A list of errors (usually one).
Failure ErrorList(std::vector<std::string> texts);
// A plain error, returned on its own.
Failure PlainError(std::string text);
// T("Failed: %s") filled with the reason phrase of `status`.
Failure StatusFailure(long status);
// T("Failed: %s") filled with the response body exactly as received.
Failure BodyFailure(std::string_view body);

// What every handler returns.
using Result = std::expected<void, Failure>;

}  // namespace ob
