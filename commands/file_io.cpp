#include "commands/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "i18n/i18n.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "util/format.h"

namespace ob {

std::expected<std::string, std::string> ReadWholeFile(const std::string& path) {
  int fd = platform::OpenFileNoWait(path);
  if (fd < 0) return std::unexpected("open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) return std::unexpected("read " + path + ": " + std::strerror(EISDIR));
    return std::unexpected(Fill(T("%s is not a regular file; it was not read."), {path}));
  }
  std::string data;
  if (st.st_size > 0) {
    // A large profile is read into memory backed by huge pages where the
    // system has them: a 100 MB file would otherwise take 25,000 page faults.
    data.reserve(static_cast<std::size_t>(st.st_size) + 1);
    platform::PreferHugePages(data.data(), data.capacity());
  }
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return std::unexpected("read " + path + ": " + std::strerror(e));
    }
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

std::expected<void, std::string> WriteAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected("write " + path + ": " + std::strerror(n < 0 ? errno : EIO));
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace ob
