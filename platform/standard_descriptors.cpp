#include "platform/standard_descriptors.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ob::platform {

#ifdef _WIN32

int OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // A program started without a console or a redirection has no handle
    // behind the number (-2), or an invalid one.
    const intptr_t handle = ::_get_osfhandle(fd);
    if (handle != -1 && handle != -2) continue;
    const int nul = ::_open("NUL", (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
    if (nul < 0) return errno;
    if (nul != fd) {
      const int moved = ::_dup2(nul, fd);
      const int e = errno;
      ::_close(nul);
      if (moved != 0) return e;
    }
  }
  return 0;
}

#else

int OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int nul;
    do {
      nul = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    } while (nul < 0 && errno == EINTR);
    if (nul < 0) return errno;
    // The lowest free number is `fd` itself, the lower ones being open.
    if (nul != fd) {
      const int moved = ::dup2(nul, fd);
      const int e = errno;
      ::close(nul);
      if (moved < 0) return e;
    }
  }
  return 0;
}

#endif

}  // namespace ob::platform
