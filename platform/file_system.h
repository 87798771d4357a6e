// The files the commands read and write, behind one small interface: the
// plugin uses the system's files (platform/files.h), handler tests an
// in-memory stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace ob::platform {

// Why a file could not be read or opened.
struct FileError {
  enum class Kind {
    kOther,       // `text` says why
    kAbsent,      // nothing at the path (or the path cannot be looked up)
    kNotRegular,  // a device or a FIFO, which is refused unread
    kTooLarge,    // more bytes than the reader's limit, refused unread
  };
  Kind kind = Kind::kOther;
  std::string text;  // "<operation> <path>: <system's text>"; empty for kNotRegular and kTooLarge
};

// An exclusive lock on a whole open file: kBusy when another run holds one;
// kUnsupported when the file or system has no such locks (the caller goes on
// without).
enum class Lock { kLocked, kBusy, kUnsupported };

// A file opened for writing. Destroying it unclosed closes it, any error
// unreported.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // All of `data`, after partial writes and interruptions; the error reads
  // "write <path>: <system's text>".
  [[nodiscard]] virtual std::expected<void, std::string> Write(std::string_view data) = 0;
  // Everything written has reached the file; "close <path>: <system's text>".
  [[nodiscard]] virtual std::expected<void, std::string> Close() = 0;
  // Takes the lock without waiting, held until the file is closed.
  [[nodiscard]] virtual Lock LockWhole() = 0;
  // The bytes the file holds now; 0 when they cannot be told.
  virtual std::int64_t Size() = 0;
};

// How a file is opened for writing.
enum class OutputMode {
  kAppendExisting,  // appended to; kAbsent when there is none
  kAppendOrCreate,  // appended to, or created rw-rw-rw- less the umask
  kReplace,         // emptied, or created rw-r--r-- less the umask
  kAppendPrivate,   // appended to, or created rw------- (for what others must not read)
};

class Files {
 public:
  virtual ~Files() = default;
  // The file's bytes. Only a regular file (or a link to one) is read: a
  // device or a FIFO could be read without end or wait for a writer for ever.
  // A file of more than `limit` bytes is refused before any is held (a
  // sparse file can claim far more than memory). A folder is "read <path>:
  // Is a directory"; other errors "open <path>: ...".
  [[nodiscard]] virtual std::expected<std::string, FileError> Read(const std::string& path,
                                                                   std::size_t limit = SIZE_MAX) = 0;
  // Opens `path` for writing; errors read "open <path>: <system's text>".
  [[nodiscard]] virtual std::expected<std::unique_ptr<OutputFile>, FileError> OpenOutput(const std::string& path,
                                                                                         OutputMode mode) = 0;
};

}  // namespace ob::platform
