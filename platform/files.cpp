#include "platform/files.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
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

#else

int OpenFile(const std::string& path, int flags, int mode) { return ::open(path.c_str(), flags | O_CLOEXEC, mode); }

int OpenFileNoWait(const std::string& path) { return OpenFile(path, O_RDONLY | O_NONBLOCK); }

void PrepareStandardStreams() {}

#endif

}  // namespace ob::platform
