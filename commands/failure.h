// The ways a command line fails, as values. Handlers and the parser return
// them; the shell alone turns one into output and an exit status, by its
// kind (shell/report.h).
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace ob {

struct RequestError;

enum class FailureKind {
  // A handler's failures.
  kInput,     // bad command-line input or environment, an unreadable file, a failed write
  kRequest,   // a request that could not be made, sent or read
  kService,   // the service refused: its status or its answer
  kReported,  // the handler has already printed the reasons
  // The shell's own.
  kUsage,    // words or flags the command does not take: the help page follows
  kNoTopic,  // no command or help topic of that name
  kHost,     // not logged in or targeted, or the link to the host failed
};

// A failure: its kind and the text shown for it (already translated).
struct Failure {
  FailureKind kind = FailureKind::kInput;
  std::string text;
};

// A failure shown as `text`, already translated by the caller: bad
// command-line input or environment, an unreadable file, a failed write.
Failure TextFailure(std::string text);
// A failure whose reasons the handler has already printed.
Failure ReportedFailure();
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
