// The three standard descriptors, made sure of before anything else runs.
#pragma once

namespace ob::platform {

// Opens the null device on each of descriptors 0, 1 and 2 that is closed
// when the program starts (on Windows: each standard handle that is
// missing). Otherwise the first file the plugin opens would take the closed
// number, and what is meant for standard output or standard error (the
// progress display, a failure's message) would be written into it. Returns 0,
// or the system's error number when the null device cannot be opened.
[[nodiscard]] int OpenClosedStandardDescriptors();

}  // namespace ob::platform
