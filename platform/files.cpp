#include "platform/files.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/file.h>

#include <cerrno>
#endif

namespace ob::platform {

#ifdef _WIN32

int OpenFile(const std::string& path, int flags, int mode) {
  return ::_open(path.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode & (_S_IREAD | _S_IWRITE));
}

// Opening a file never waits here.
int OpenFileNoWait(const std::string& path) { return OpenFile(path, _O_RDONLY); }

void PrepareStandardStreams() {
  for (int fd : {0, 1, 2}) (void)::_setmode(fd, _O_BINARY);
}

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

#else

int OpenFile(const std::string& path, int flags, int mode) { return ::open(path.c_str(), flags | O_CLOEXEC, mode); }

int OpenFileNoWait(const std::string& path) { return OpenFile(path, O_RDONLY | O_NONBLOCK); }

void PrepareStandardStreams() {}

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

#endif

}  // namespace ob::platform
