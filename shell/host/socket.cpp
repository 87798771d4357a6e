// The host link's TCP connection: non-blocking, every wait bounded by poll()
// against the call's deadline, so a silent or trickling host cannot hang us.
// Winsock differs from POSIX sockets only in names and error codes, which
// the first block maps.
#include "shell/host/socket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "util/ascii.h"

namespace ob::host {
namespace {

#ifdef _WIN32

using PollEntry = WSAPOLLFD;
using SendSize = int;
constexpr int kInterrupted = WSAEINTR;
constexpr int kWouldBlock = WSAEWOULDBLOCK;
constexpr int kInProgress = WSAEWOULDBLOCK;  // what a non-blocking connect answers
int LastError() { return ::WSAGetLastError(); }
int PollOne(PollEntry* p, int millis) { return ::WSAPoll(p, 1, millis); }

std::string SystemText(int e) {
  char buf[256];
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   static_cast<DWORD>(e), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buf,
                                   sizeof buf, nullptr);
  std::string text(buf, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  if (text.empty()) text = "winsock error " + std::to_string(e);
  return text;
}

int PendingError(platform::SocketHandle fd) {
  int err = 0;
  int len = sizeof err;
  if (::getsockopt(static_cast<SOCKET>(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
    err = LastError();
  return err;
}

#else

using PollEntry = pollfd;
using SendSize = std::size_t;
constexpr int kInterrupted = EINTR;
constexpr int kWouldBlock = EWOULDBLOCK;
constexpr int kInProgress = EINPROGRESS;
int LastError() { return errno; }
int PollOne(PollEntry* p, int millis) { return ::poll(p, 1, millis); }

// strerror_r returns the text (glibc) or a status with the text in the
// buffer (musl, macOS).
[[maybe_unused]] const char* StrerrorText(const char* text, const char*) { return text; }
[[maybe_unused]] const char* StrerrorText(int rc, const char* buf) { return rc == 0 ? buf : "unknown error"; }

std::string SystemText(int e) {
  char buf[128];
  return StrerrorText(strerror_r(e, buf, sizeof buf), buf);
}

int PendingError(platform::SocketHandle fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  return err;
}

#endif

// EAGAIN and EWOULDBLOCK may differ.
bool WouldBlock(int e) { return e == kWouldBlock || e == EAGAIN; }

// Go prints system errors in lower case ("connection refused").
std::string ErrnoText(int e) {
  std::string text = SystemText(e);
  if (!text.empty()) text[0] = ToLower(text[0]);
  return text;
}

int MillisLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > 1'000'000 ? 1'000'000 : static_cast<int>(left.count());
}

// Waits for `events` on `fd`; false when the deadline passed first.
std::expected<bool, int> PollUntil(platform::SocketHandle fd, short events, Deadline deadline) {
  for (;;) {
    PollEntry p{};
    p.fd = fd;
    p.events = events;
    const int n = PollOne(&p, MillisLeft(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (const int e = LastError(); e != kInterrupted) return std::unexpected(e);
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

  auto fd = platform::OpenStreamSocket();
  if (!fd) return std::unexpected(prefix + "socket: " + ErrnoText(fd.error()));
  Socket s(*fd, deadline);

  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(value));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(*fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    if (const int e = LastError(); e != kInProgress && e != kInterrupted) {
      return std::unexpected(prefix + "connect: " + ErrnoText(e));
    }
    auto ready = PollUntil(*fd, POLLOUT, deadline);
    if (!ready) return std::unexpected(prefix + "connect: " + ErrnoText(ready.error()));
    if (!*ready) return std::unexpected(prefix + "i/o timeout");
    if (const int err = PendingError(*fd); err != 0) return std::unexpected(prefix + "connect: " + ErrnoText(err));
  }
  return s;
}

Socket::Socket(Socket&& other) noexcept
    : fd_(other.fd_), deadline_(other.deadline_), read_failed_(other.read_failed_) {
  other.fd_ = kClosed;
}

Socket::~Socket() {
  if (fd_ != kClosed) platform::CloseSocket(fd_);
}

std::expected<void, std::string> Socket::Wait(short events) {
  auto ready = PollUntil(fd_, events, deadline_);
  if (!ready) return std::unexpected(ErrnoText(ready.error()));
  if (!*ready) return std::unexpected("the host did not answer in time");
  return {};
}

std::expected<void, std::string> Socket::SendAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size(), 1 << 30);
    const auto n = send(fd_, bytes.data(), static_cast<SendSize>(chunk), platform::SendFlags());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    const int e = LastError();
    if (e == kInterrupted) continue;
    if (!WouldBlock(e)) return std::unexpected(ErrnoText(e));
    if (auto r = Wait(POLLOUT); !r) return r;
  }
  return {};
}

std::expected<std::size_t, std::string> Socket::ReadSome(char* buf, std::size_t n) {
  const std::size_t chunk = std::min<std::size_t>(n, 1 << 30);
  for (;;) {
    const auto got = recv(fd_, buf, static_cast<SendSize>(chunk), 0);
    if (got >= 0) return static_cast<std::size_t>(got);
    const int e = LastError();
    if (e == kInterrupted) continue;
    if (!WouldBlock(e)) {
      read_failed_ = true;
      return std::unexpected(ErrnoText(e));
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
