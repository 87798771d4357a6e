// The ways a command line fails, as values (util/failure.h). Handlers and
// the parser return them; the shell alone turns one into output and an exit
// status, by its kind (shell/report.h).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "util/failure.h"

namespace ob {

struct RequestError;

// A failure shown as `text`, already translated by the caller: bad
// command-line input or environment, or an input file that cannot be used.
Failure InputFailure(std::string text);
// A failure whose reasons the handler has already printed.
Failure ReportedFailure(FailureKind kind = FailureKind::kInput);
// A request that could not be made, sent or read, shown as the request
// layer's text: a request that cannot be made is the input's fault, an
// answer beyond the limit the service's, everything else the network's.
Failure RequestFailure(const RequestError& error);
// T("Failed: %s") filled with the reason phrase of `status`.
Failure StatusFailure(long status);
// The reason phrase of `status` alone.
Failure ReasonFailure(long status);
// T("Failed: %s") filled with the response body as received, its control
// characters other than tab and line feed escaped: it goes to the terminal.
Failure BodyFailure(std::string_view body);

// What every handler returns.
using Result = std::expected<void, Failure>;

}  // namespace ob
