// Whole-file reading and writing for the commands: input files (profiles,
// settings, events, registrations) and the files they write.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace ob {

// The file's bytes, or the system's error text. Only a regular file (or a
// link to one) is read: a device or a FIFO is refused, since it could be read
// without end or wait for a writer for ever.
[[nodiscard]] std::expected<std::string, std::string> ReadWholeFile(const std::string& path);

// Writes all of `data` to `fd`, going on after partial writes and EINTR; the
// error is "write <path>: <system text>".
[[nodiscard]] std::expected<void, std::string> WriteAll(int fd, std::string_view data, const std::string& path);

}  // namespace ob
