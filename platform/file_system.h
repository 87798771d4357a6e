// The files the commands read and write, behind one small interface: the
// plugin uses the system's files (platform/files.h), handler tests an
// in-memory stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ob::platform {

// Why a file could not be read or opened.
struct FileError {
  enum class Kind {
    kOther,       // `text` says why
    kAbsent,      // nothing at the path (or the path cannot be looked up)
    kNotRegular,  // a device or a FIFO, which is refused unread
    kNoFolder,    // the folder the file would be in is not there
    kTooLarge,    // more bytes than the reader's limit, refused unread
  };
  Kind kind = Kind::kOther;
  std::string text;  // "<operation> <path>: <system's text>"; empty for kNotRegular and kTooLarge
};

// An exclusive lock on a whole open file: kBusy when another run holds one;
// kUnsupported when the file or system has no such locks (the caller goes on
// without).
enum class Lock { kLocked, kBusy, kUnsupported };

// What an open output file is: its size, and whether it is a regular file
// (not a device or a FIFO) and the very file standard output writes to.
struct OutputFacts {
  std::int64_t size = 0;
  bool regular = true;
  bool standard_output = false;
};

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
  // Cuts the file back to its first `size` bytes (what it held before a
  // run whose data proved wrong); "truncate <path>: <system's text>".
  [[nodiscard]] virtual std::expected<void, std::string> Truncate(std::int64_t size) = 0;
  // Takes the lock without waiting, held until the file is closed.
  [[nodiscard]] virtual Lock LockWhole() = 0;
  // The file as it is now; the error reads "stat <path>: <system's text>".
  [[nodiscard]] virtual std::expected<OutputFacts, std::string> Facts() = 0;
  // A short note kept with the file without changing its bytes (an extended
  // attribute, on Windows an alternate data stream). ReadNote: nullopt when
  // there is none or the file system keeps none. WriteNote succeeds without
  // keeping anything where the file system cannot keep notes; other errors
  // read "note <path>: <system's text>".
  virtual std::optional<std::string> ReadNote() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> WriteNote(std::string_view note) = 0;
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
  // With kAppendExisting a path whose folder is not there is kNoFolder, one
  // that cannot be looked up otherwise kAbsent.
  [[nodiscard]] virtual std::expected<std::unique_ptr<OutputFile>, FileError> OpenOutput(const std::string& path,
                                                                                         OutputMode mode) = 0;
};

}  // namespace ob::platform
