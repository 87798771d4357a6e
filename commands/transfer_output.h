// Where the stream and download commands put a response body: standard output
// or a file that is continued when it already exists.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace ob {

struct OutputTarget {
  bool to_stdout = false;  // the path "-"
  bool exists = false;     // the file was there when looked up
  std::int64_t size = 0;   // its size; 0 when absent or unreadable
};

OutputTarget LookUpOutput(const std::string& path);

// A destination written chunk by chunk, nothing held back beyond the chunk.
class Sink {
 public:
  virtual ~Sink() = default;
  [[nodiscard]] virtual std::expected<void, std::string> Write(std::string_view data) = 0;
  // Everything written has reached the destination (for a file: it is
  // closed); a failure here means data may be lost and must be reported.
  [[nodiscard]] virtual std::expected<void, std::string> Close() = 0;
};

// Opens `path` for appending when it existed, else creates it with read and
// write permission for everyone less the umask. Never truncates: a file that
// appears in between is continued, not emptied. Errors read
// "open <path>: <system's text>".
[[nodiscard]] std::expected<std::unique_ptr<Sink>, std::string> OpenOutputFile(
    const std::string& path, bool exists);

// Writes to `out` (standard output), flushed after every chunk so that a
// failing destination is noticed at once.
std::unique_ptr<Sink> StreamSink(std::ostream& out);

}  // namespace ob
