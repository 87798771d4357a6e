// The system's files, the same way on every system: descriptors are never
// inherited by programs the plugin starts, and on Windows every file and
// stream is binary (no "\r\n" translation).
#pragma once

#include <string_view>

#include "platform/file_system.h"

namespace ob::platform {

// The files on disk, as the plugin reads and writes them; lives as long as
// the process.
Files& SystemFiles();

// Writes all of `data` to the process's standard output (descriptor 1),
// going on after partial writes and interruptions. Returns 0, or the
// system's error number of the write that failed (EIO when it wrote nothing
// and gave no reason).
[[nodiscard]] int WriteStandardOutput(std::string_view data);

// Called first thing in main: on Windows switches stdin, stdout and stderr
// to binary; nothing elsewhere.
void PrepareStandardStreams();

}  // namespace ob::platform
