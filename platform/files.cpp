#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <sys/file.h>
#if __has_include(<sys/xattr.h>)
#include <sys/xattr.h>
#elif defined(__APPLE__)
// The cross compiler's macOS headers lack this one; the calls are libSystem's.
extern "C" {
ssize_t fgetxattr(int fd, const char* name, void* value, size_t size, uint32_t position, int options);
int fsetxattr(int fd, const char* name, const void* value, size_t size, uint32_t position, int options);
}
#endif
#endif

#include "platform/memory.h"

namespace ob::platform {

namespace {

#ifdef _WIN32

// open(2), binary and not inherited; only the owner's read and write bits of
// `mode` have a meaning here.
int OpenFile(const std::string& path, int flags, int mode = 0) {
  return ::_open(path.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode & (_S_IREAD | _S_IWRITE));
}

// Opening a file never waits here.
int OpenFileNoWait(const std::string& path) { return OpenFile(path, _O_RDONLY); }

Lock LockFile(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return Lock::kUnsupported;
  OVERLAPPED at{};
  // The whole file, however long it grows: the largest range there is.
  if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
    return Lock::kLocked;
  }
  return ::GetLastError() == ERROR_LOCK_VIOLATION ? Lock::kBusy : Lock::kUnsupported;
}

// The note lives in an alternate data stream of the file; FAT and network
// shares without streams refuse to open it.
std::string NoteStream(const std::string& path) { return path + ":cf-ob.session"; }

std::optional<std::string> ReadNoteOf(int, const std::string& path) {
  const int fd = OpenFile(NoteStream(path), _O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string note;
  char buf[4096];
  int n;
  while ((n = ::_read(fd, buf, sizeof buf)) > 0) note.append(buf, static_cast<std::size_t>(n));
  ::_close(fd);
  if (n < 0) return std::nullopt;
  return note;
}

// 0, or the error number; a file system without streams counts as 0.
int WriteNoteOf(int, const std::string& path, std::string_view note) {
  const int fd = OpenFile(NoteStream(path), _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
  if (fd < 0) return 0;
  const int written = ::_write(fd, note.data(), static_cast<unsigned>(note.size()));
  const int e = written == static_cast<int>(note.size()) ? 0 : (errno != 0 ? errno : EIO);
  ::_close(fd);
  return e;
}

bool SameAsStandardOutput(const struct stat&) { return false; }

#else

int OpenFile(const std::string& path, int flags, int mode = 0) { return ::open(path.c_str(), flags | O_CLOEXEC, mode); }

// A FIFO with no writer is opened at once, so that Read can refuse it by its
// type instead of blocking in open(2). Reads from a regular file are
// unaffected.
int OpenFileNoWait(const std::string& path) { return OpenFile(path, O_RDONLY | O_NONBLOCK); }

Lock LockFile(int fd) {
  // flock: a lock of the open file itself, so that a descriptor a child
  // inherited would not hold it (ours are close-on-exec anyway).
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return Lock::kLocked;
  return errno == EWOULDBLOCK ? Lock::kBusy : Lock::kUnsupported;
}

// The note is an extended attribute: in the user name space on Linux, by
// name on macOS, whose calls take a position and options besides.
#ifdef __APPLE__
constexpr const char* kNoteName = "org.corvane.cf-ob.session";
ssize_t GetNote(int fd, void* buf, std::size_t size) { return ::fgetxattr(fd, kNoteName, buf, size, 0, 0); }
int SetNote(int fd, std::string_view note) { return ::fsetxattr(fd, kNoteName, note.data(), note.size(), 0, 0); }
#else
constexpr const char* kNoteName = "user.cf-ob.session";
ssize_t GetNote(int fd, void* buf, std::size_t size) { return ::fgetxattr(fd, kNoteName, buf, size); }
int SetNote(int fd, std::string_view note) { return ::fsetxattr(fd, kNoteName, note.data(), note.size(), 0); }
#endif

std::optional<std::string> ReadNoteOf(int fd, const std::string&) {
  // Notes are short: one attempt with room for any the plugin writes.
  std::string note(4096, '\0');
  const ssize_t n = GetNote(fd, note.data(), note.size());
  if (n < 0) return std::nullopt;
  note.resize(static_cast<std::size_t>(n));
  return note;
}

// 0, or the error number. A file system that keeps no attributes (or none
// in this name space, as tmpfs on older kernels) refuses with ENOTSUP; some
// refuse them with EPERM or EACCES. Those count as 0: nothing is kept.
int WriteNoteOf(int fd, const std::string&, std::string_view note) {
  if (SetNote(fd, note) == 0) return 0;
  const int e = errno;
  if (e == ENOTSUP || e == EOPNOTSUPP || e == EPERM || e == EACCES) return 0;
  return e != 0 ? e : EIO;
}

bool SameAsStandardOutput(const struct stat& st) {
  struct stat out {};
  return ::fstat(1, &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino;
}

#endif

std::string SystemText(std::string_view op, const std::string& path, int err) {
  return std::string(op) + " " + path + ": " + std::strerror(err);
}

// Writes all of `data` to `fd`, going on after partial writes and
// interruptions, in pieces an int can count (Windows' write takes and returns
// one). Returns 0, or the error number of the write that failed (EIO when it
// wrote nothing and gave no reason).
int WriteAll(int fd, std::string_view data) {
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  while (!data.empty()) {
    const auto n = ::write(fd, data.data(), static_cast<unsigned>(std::min(data.size(), kPiece)));
    if (n < 0 && errno == EINTR) continue;
#ifndef _WIN32
    // A descriptor another program made non-blocking (the reader of a pipe)
    // is waited for until it takes more.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
      continue;
    }
#endif
    if (n <= 0) return n < 0 && errno != 0 ? errno : EIO;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

class SystemOutputFile final : public OutputFile {
 public:
  SystemOutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~SystemOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::expected<void, std::string> Write(std::string_view data) override {
    if (const int e = WriteAll(fd_, data); e != 0) return std::unexpected(SystemText("write", path_, e));
    return {};
  }

  std::expected<void, std::string> Close() override {
    const int fd = fd_;
    fd_ = -1;
    // Not retried on EINTR: the descriptor is released whatever close answers.
    if (::close(fd) != 0 && errno != EINTR) return std::unexpected(SystemText("close", path_, errno));
    return {};
  }

  Lock LockWhole() override { return LockFile(fd_); }

  std::expected<void, std::string> Truncate(std::int64_t size) override {
#ifdef _WIN32
    if (const errno_t e = ::_chsize_s(fd_, size); e != 0) return std::unexpected(SystemText("truncate", path_, e));
#else
    int rc;
    do {
      rc = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return std::unexpected(SystemText("truncate", path_, errno));
#endif
    return {};
  }

  std::expected<OutputFacts, std::string> Facts() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::unexpected(SystemText("stat", path_, errno));
    return OutputFacts{.size = static_cast<std::int64_t>(st.st_size),
                       .regular = S_ISREG(st.st_mode),
                       .standard_output = SameAsStandardOutput(st)};
  }

  std::optional<std::string> ReadNote() override { return ReadNoteOf(fd_, path_); }

  std::expected<void, std::string> WriteNote(std::string_view note) override {
    if (const int e = WriteNoteOf(fd_, path_, note); e != 0) return std::unexpected(SystemText("note", path_, e));
    return {};
  }

 private:
  int fd_;
  std::string path_;
};

// Whether the folder `path` would be in is not there (or is not a folder),
// so that no file can be created at `path`.
bool FolderMissing(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return false;
  struct stat st {};
  if (::stat(folder.string().c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  return errno == ENOENT || errno == ENOTDIR;
}

class SystemFileAccess final : public Files {
 public:
  std::expected<std::string, FileError> Read(const std::string& path, std::size_t limit) override {
    int fd = OpenFileNoWait(path);
    if (fd < 0) {
      const int e = errno;
      return std::unexpected(FileError{e == ENOENT ? FileError::Kind::kAbsent : FileError::Kind::kOther,
                                       SystemText("open", path, e)});
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
      ::close(fd);
      if (S_ISDIR(st.st_mode)) return std::unexpected(FileError{.text = SystemText("read", path, EISDIR)});
      return std::unexpected(FileError{.kind = FileError::Kind::kNotRegular});
    }
    if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > limit) {
      ::close(fd);
      return std::unexpected(FileError{.kind = FileError::Kind::kTooLarge});
    }
    std::string data;
    if (st.st_size > 0) {
      // A large profile is read into memory backed by huge pages where the
      // system has them: a 100 MB file would otherwise take 25,000 page faults.
      data.reserve(static_cast<std::size_t>(st.st_size) + 1);
      PreferHugePages(data.data(), data.capacity());
    }
    char buf[65536];
    while (true) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        int e = errno;
        ::close(fd);
        return std::unexpected(FileError{.text = SystemText("read", path, e)});
      }
      // The file may grow while it is read, or not tell its size.
      if (static_cast<std::size_t>(n) > limit - data.size()) {
        ::close(fd);
        return std::unexpected(FileError{.kind = FileError::Kind::kTooLarge});
      }
      data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
  }

  std::expected<std::unique_ptr<OutputFile>, FileError> OpenOutput(const std::string& path,
                                                                   OutputMode mode) override {
    int flags = O_WRONLY | O_APPEND;
    int permissions = 0666;
    if (mode == OutputMode::kAppendOrCreate) flags |= O_CREAT;
    if (mode == OutputMode::kAppendPrivate) {
      flags |= O_CREAT;
      permissions = 0600;
    }
    if (mode == OutputMode::kReplace) {
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      permissions = 0644;
    }
    int fd;
    do {
      fd = OpenFile(path, flags, permissions);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int e = errno;
      FileError error{.text = SystemText("open", path, e)};
      // A path that cannot even be looked up (a folder on it missing or not
      // searchable) counts as no file: the output is then created when the
      // data arrives, and fails there if it still cannot be.
      struct stat st {};
      if (mode == OutputMode::kAppendExisting && (e == ENOENT || ::stat(path.c_str(), &st) != 0)) {
        error.kind = FolderMissing(path) ? FileError::Kind::kNoFolder : FileError::Kind::kAbsent;
      }
      return std::unexpected(std::move(error));
    }
    return std::make_unique<SystemOutputFile>(fd, path);
  }
};

}  // namespace

Files& SystemFiles() {
  static SystemFileAccess files;
  return files;
}

int WriteStandardOutput(std::string_view data) { return WriteAll(1, data); }

#ifdef _WIN32
void PrepareStandardStreams() {
  for (int fd : {0, 1, 2}) (void)::_setmode(fd, _O_BINARY);
}
#else
void PrepareStandardStreams() {}
#endif

}  // namespace ob::platform
