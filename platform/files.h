// Opening files and the process's standard streams, the same way on every
// system: descriptors are never inherited by programs the plugin starts, and
// on Windows every file and stream is binary (no "\r\n" translation).
#pragma once

#include <string>

namespace ob::platform {

// open(2) with `flags` from <fcntl.h> (O_RDONLY, O_WRONLY | O_CREAT | ...),
// close-on-exec, and binary on Windows, where only the owner's read and
// write bits of `mode` have a meaning. -1 with errno set when it fails.
[[nodiscard]] int OpenFile(const std::string& path, int flags, int mode = 0);

// Takes an exclusive lock on the whole open file `fd` without waiting, held
// until the descriptor is closed: kBusy when another process holds one;
// kUnsupported when the file or system has no such locks (the caller goes on
// without).
enum class Lock { kLocked, kBusy, kUnsupported };
[[nodiscard]] Lock LockFile(int fd);

// OpenFile(path, O_RDONLY) that never waits for the other end: a FIFO with
// no writer is opened at once, so that the caller can refuse it by its type
// instead of blocking in open(2). Reads from a regular file are unaffected.
[[nodiscard]] int OpenFileNoWait(const std::string& path);

// Called first thing in main: on Windows switches stdin, stdout and stderr
// to binary; nothing elsewhere.
void PrepareStandardStreams();

}  // namespace ob::platform
