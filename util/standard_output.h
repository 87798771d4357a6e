// Standard output's write errors, checked once when the program ends: a
// table, a message or a help page lost to a full disk must not pass for
// success.
#pragma once

#include <expected>
#include <iosfwd>
#include <string>

#include "util/failure.h"

namespace ob {

// "write /dev/stdout: <the system's text for `error`>": how a failed write
// to standard output is shown, by whoever finds it.
std::string StandardOutputError(int error);

// Gives `out` (std::cout) a buffer of its own that writes to descriptor 1 and
// keeps the system's reason for the first failed write: the C++ library's
// own buffer, in some builds, forgets it, and a full disk then reads as a
// mere "I/O error". Once a write failed, nothing more is written.
void UseStandardOutputBuffer(std::ostream& out);

// The system's reason for the first failed write to `out` when `out` writes
// through the buffer of UseStandardOutputBuffer; 0 when none failed or when
// `out` writes elsewhere (such a stream keeps no reason).
[[nodiscard]] int KeptWriteError(const std::ostream& out);

// Tells FinishStandardOutput that a failed write to `out` has been reported
// already (a download reports its own), so that it is not reported twice.
void MarkOutputFailureReported(std::ostream& out);

// Flushes `out`. When that or any earlier write to it failed and no failure
// was marked as reported, the output failure (StandardOutputError). Only
// standard output's own buffer (UseStandardOutputBuffer) keeps what failed;
// another stream always finishes.
[[nodiscard]] std::expected<void, Failure> FinishStandardOutput(std::ostream& out);

}  // namespace ob
