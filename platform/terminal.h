// The terminal behind a descriptor, and the signals that end the process
// from outside (interrupt, terminate and, where the system has it, hang-up).
#pragma once

#include <cstddef>

namespace ob::platform {

[[nodiscard]] bool IsTerminal(int fd);

// The width in columns of the terminal behind stderr; 0 when unknown.
[[nodiscard]] int StderrColumns();

// Writes to stderr from a signal handler (async-signal-safe).
void WriteStderrRaw(const char* bytes, std::size_t n);

using SignalHandler = void (*)(int);

// Installs `handler` for each ending signal the process was not started
// with ignored (nohup, a background job of a shell without job control),
// keeping what was there; RestoreEndingSignals puts that back.
void CatchEndingSignals(SignalHandler handler);
void RestoreEndingSignals();

}  // namespace ob::platform
