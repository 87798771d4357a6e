// Reading a whole input file (profiles, settings, events, registrations).
#pragma once

#include <expected>
#include <string>

namespace ob {

// The file's bytes, or the system's error text.
[[nodiscard]] std::expected<std::string, std::string> ReadWholeFile(const std::string& path);

}  // namespace ob
