// The one place that decides how a failed command line ends: where its
// failure is shown and with which exit status, by the failure's kind.
#pragma once

#include "commands/command.h"
#include "commands/failure.h"

namespace ob {

// Exit statuses: a bad flag fails like any bad input, so that a script with a
// mistyped flag stops instead of carrying on as if the command had run; an
// unknown command has a status of its own.
inline constexpr int kFailed = 1;
inline constexpr int kUnknownCommand = 3;

// Shows `failure` on its stream and returns its exit status: a usage
// failure's text (the help page) on standard output as it is; a host failure
// on standard output and every other failure on standard error, each
// followed by a line break unless its text is empty.
int Report(const Streams& io, const Failure& failure);

// 0 for success, else Report's status.
int Report(const Streams& io, const Result& result);

}  // namespace ob
