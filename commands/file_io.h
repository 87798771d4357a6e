// Whole-file reading for the commands: input files (profiles, settings,
// events, registrations), through the context's files.
#pragma once

#include <expected>
#include <string>

#include "platform/file_system.h"

namespace ob {

// The file's bytes, or the text to show: the system's error text, or the
// refusal of a file that is not regular (platform::Files::Read).
[[nodiscard]] std::expected<std::string, std::string> ReadWholeFile(platform::Files& files, const std::string& path);

}  // namespace ob
