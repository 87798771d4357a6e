// Whole-file reading for the commands: input files (profiles, settings,
// events, registrations), through the context's files.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "platform/file_system.h"

namespace ob {

// The largest input file read, as for the service's answers: a file is held
// whole (and sent whole).
inline constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

// The file's bytes, or the text to show: the system's error text, the
// refusal of a file that is not regular (platform::Files::Read) or of one
// larger than kMaxInputBytes. Control characters of the path are escaped.
[[nodiscard]] std::expected<std::string, std::string> ReadWholeFile(platform::Files& files, const std::string& path);

}  // namespace ob
