// The system's files, the same way on every system: descriptors are never
// inherited by programs the plugin starts, and on Windows every file and
// stream is binary (no "\r\n" translation).
#pragma once

#include "platform/file_system.h"

namespace ob::platform {

// The files on disk, as the plugin reads and writes them; lives as long as
// the process.
Files& SystemFiles();

// Called first thing in main: on Windows switches stdin, stdout and stderr
// to binary; nothing elsewhere.
void PrepareStandardStreams();

}  // namespace ob::platform
