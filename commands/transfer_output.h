// Where the stream and download commands put a response body: standard output
// or a file that is continued when it already exists, held by one run at a
// time.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "util/failure.h"

namespace ob {

// A destination written chunk by chunk, nothing held back beyond the chunk.
class Sink {
 public:
  virtual ~Sink() = default;
  [[nodiscard]] virtual std::expected<void, std::string> Write(std::string_view data) = 0;
  // Everything written has reached the destination (for a file: it is
  // closed); a failure here means data may be lost and must be reported.
  [[nodiscard]] virtual std::expected<void, std::string> Close() = 0;
  // Cuts a regular file back to `size` bytes; nothing elsewhere.
  [[nodiscard]] virtual std::expected<void, std::string> Truncate(std::int64_t) { return {}; }
  // Keeps `record` with a regular file, beside its bytes; nothing elsewhere.
  [[nodiscard]] virtual std::expected<void, std::string> Record(std::string_view) { return {}; }
};

// Which session (and which total, once the service stated one) a file was
// written for, kept with the file so that a later run continues only its
// own data.
struct SessionRecord {
  std::string session;
  std::int64_t total = -1;  // -1: not stated
  bool operator==(const SessionRecord&) const = default;
};
// The record as kept with the file, and read back; a text that is not one
// gives nullopt.
std::string RecordText(const SessionRecord& record);
std::optional<SessionRecord> ParseRecord(std::string_view text);

struct OutputTarget {
  bool to_stdout = false;       // the path "-"
  bool data_on_stdout = false;  // "-", or a file that is standard output itself
  bool exists = false;          // the file was there when looked up
  std::int64_t size = 0;        // its size; 0 when absent
  std::unique_ptr<Sink> file;   // an existing file, opened (and locked if regular)
  std::optional<SessionRecord> record;  // what the existing file was written for
};

// Looks the output up. An existing file is opened for appending, a regular
// one locked at once and its size and record read under the lock: the size
// the request sends is then the size the data continues, and no other run
// writes the file meanwhile. A device or a FIFO is written without a lock.
// An absent file is created when the data arrives. Errors are
// OpenOutputFile's, the system's text as it is: a missing folder is
// kNotFound, a file another run holds kBusy, others kOutput.
[[nodiscard]] std::expected<OutputTarget, Failure> LookUpOutput(platform::Files& files, const std::string& path);

struct OpenedFile {
  std::unique_ptr<Sink> sink;
  std::int64_t size = 0;  // the bytes it held when opened
};

// Creates the file that LookUpOutput found absent (read and write permission
// for everyone less the umask), or opens it for appending when it appeared
// meanwhile, and locks it. Never truncates. A file locked by another run, or
// one that appeared with data, is refused unchanged (kBusy) with a message
// naming it; other errors (kOutput) read "open <path>: <system's text>".
[[nodiscard]] std::expected<OpenedFile, Failure> OpenOutputFile(platform::Files& files, const std::string& path);

// Writes to `out` (standard output), flushed after every chunk so that a
// failing destination is noticed at once.
std::unique_ptr<Sink> StreamSink(std::ostream& out);

}  // namespace ob
