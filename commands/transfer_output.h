// Where the stream and download commands put a response body: standard output
// or a file that is continued when it already exists, held by one run at a
// time.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace ob {

// A destination written chunk by chunk, nothing held back beyond the chunk.
class Sink {
 public:
  virtual ~Sink() = default;
  [[nodiscard]] virtual std::expected<void, std::string> Write(std::string_view data) = 0;
  // Everything written has reached the destination (for a file: it is
  // closed); a failure here means data may be lost and must be reported.
  [[nodiscard]] virtual std::expected<void, std::string> Close() = 0;
};

struct OutputTarget {
  bool to_stdout = false;      // the path "-"
  bool exists = false;         // the file was there when looked up
  std::int64_t size = 0;       // its size; 0 when absent
  std::unique_ptr<Sink> file;  // an existing file, opened and locked
};

// Looks the output up. An existing file is opened for appending and locked
// at once, and its size read under the lock: the size the request sends is
// then the size the data continues, and no other run writes the file
// meanwhile. An absent file is created when the data arrives. Errors are
// OpenOutputFile's.
[[nodiscard]] std::expected<OutputTarget, std::string> LookUpOutput(platform::Files& files, const std::string& path);

struct OpenedFile {
  std::unique_ptr<Sink> sink;
  std::int64_t size = 0;  // the bytes it held when opened
};

// Creates the file that LookUpOutput found absent (read and write permission
// for everyone less the umask), or opens it for appending when it appeared
// meanwhile, and locks it. Never truncates. A file locked by another run, or
// one that appeared with data, is refused unchanged with a message naming
// it; other errors read "open <path>: <system's text>".
[[nodiscard]] std::expected<OpenedFile, std::string> OpenOutputFile(platform::Files& files, const std::string& path);

// Writes to `out` (standard output), flushed after every chunk so that a
// failing destination is noticed at once.
std::unique_ptr<Sink> StreamSink(std::ostream& out);

}  // namespace ob
