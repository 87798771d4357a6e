// Whole-file reading for the commands: input files (profiles, settings,
// events, registrations), through the context's files.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "commands/command.h"
#include "commands/failure.h"
#include "platform/file_system.h"

namespace ob {

// The largest input file read, as for the service's answers: a file is held
// whole (and sent whole).
inline constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

// The file's bytes, or the failure to show: the system's error text (a file
// that is not there is kNotFound), the refusal of a file that is not regular
// (platform::Files::Read) or of one larger than kMaxInputBytes (kInput).
// Control characters of the path are escaped.
[[nodiscard]] std::expected<std::string, Failure> ReadWholeFile(platform::Files& files, const std::string& path);

// The file the "file" flag names, read whole for sending: the input failure
// `missing` (translated) when the flag is empty; when the file cannot be
// read, `unreadable` (translated, %s for the path) of the kind ReadWholeFile
// gives: the reason is not shown, only the path.
[[nodiscard]] std::expected<std::string, Failure> ReadFileFlag(const Context& ctx, std::string missing,
                                                               std::string_view unreadable);

}  // namespace ob
