// The host link's TCP connection: non-blocking, every wait bounded by poll()
// against the call's deadline, so a silent or trickling host cannot hang us.
#include "shell/host/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace ob::host {
namespace {

// strerror_r returns the text (glibc) or a status with the text in the
// buffer (musl, macOS).
[[maybe_unused]] const char* StrerrorText(const char* text, const char*) { return text; }
[[maybe_unused]] const char* StrerrorText(int rc, const char* buf) { return rc == 0 ? buf : "unknown error"; }

// Go prints system errors in lower case ("connection refused").
std::string ErrnoText(int e) {
  char buf[128];
  std::string text = StrerrorText(strerror_r(e, buf, sizeof buf), buf);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

int MillisLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > 1'000'000 ? 1'000'000 : static_cast<int>(left.count());
}

// Waits for `events` on `fd`; false when the deadline passed first.
std::expected<bool, int> PollUntil(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, MillisLeft(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return std::unexpected(errno);
  }
}

}  // namespace

std::expected<Socket, std::string> Socket::Dial(std::string_view port, Deadline deadline) {
  const std::string address = "127.0.0.1:" + std::string(port);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535) {
    return std::unexpected("dial tcp: address " + address + ": invalid port");
  }
  const std::string prefix = "dial tcp " + address + ": ";

  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(prefix + "socket: " + ErrnoText(errno));
  Socket s(fd, deadline);

  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(value));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) {
      return std::unexpected(prefix + "connect: " + ErrnoText(errno));
    }
    auto ready = PollUntil(fd, POLLOUT, deadline);
    if (!ready) return std::unexpected(prefix + "connect: " + ErrnoText(ready.error()));
    if (!*ready) return std::unexpected(prefix + "i/o timeout");
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) return std::unexpected(prefix + "connect: " + ErrnoText(err));
  }
  return s;
}

Socket::Socket(Socket&& other) noexcept
    : fd_(other.fd_), deadline_(other.deadline_), read_failed_(other.read_failed_) {
  other.fd_ = -1;
}

Socket::~Socket() {
  if (fd_ >= 0) close(fd_);
}

std::expected<void, std::string> Socket::Wait(short events) {
  auto ready = PollUntil(fd_, events, deadline_);
  if (!ready) return std::unexpected(ErrnoText(ready.error()));
  if (!*ready) return std::unexpected("the host did not answer in time");
  return {};
}

std::expected<void, std::string> Socket::SendAll(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a host that has gone away is an error, not a SIGPIPE.
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(ErrnoText(errno));
    if (auto r = Wait(POLLOUT); !r) return r;
  }
  return {};
}

std::expected<std::size_t, std::string> Socket::ReadSome(char* buf, std::size_t n) {
  for (;;) {
    const ssize_t got = recv(fd_, buf, n, 0);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      read_failed_ = true;
      return std::unexpected(ErrnoText(errno));
    }
    if (auto r = Wait(POLLIN); !r) {
      read_failed_ = true;
      return std::unexpected(r.error());
    }
  }
}

std::expected<std::unique_ptr<Link>, std::string> DialHost(std::string_view port, Deadline deadline) {
  auto socket = Socket::Dial(port, deadline);
  if (!socket) return std::unexpected(std::move(socket.error()));
  return std::make_unique<Socket>(std::move(*socket));
}

}  // namespace ob::host
