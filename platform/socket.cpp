// Winsock differs from POSIX sockets only in names and error codes, which
// the first block maps; the waits are the same poll() against a deadline on
// both, so that a silent or trickling peer cannot hang the plugin.
#include "platform/socket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ob::platform {
namespace {

#ifdef _WIN32

using PollEntry = WSAPOLLFD;
using SendSize = int;
constexpr int kInterrupted = WSAEINTR;
constexpr int kWouldBlock = WSAEWOULDBLOCK;
constexpr int kInProgress = WSAEWOULDBLOCK;  // what a non-blocking connect answers
// Must be read straight after the failing call, since a later socket call may replace the code.
int LastError() { return ::WSAGetLastError(); }
int PollOne(PollEntry* p, int millis) { return ::WSAPoll(p, 1, millis); }

std::string SystemText(int e) {
  char buf[256];
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   static_cast<DWORD>(e), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buf,
                                   sizeof buf, nullptr);
  // n counts the characters without the final null and is 0 when the system has no text for the
  // code, which leads to the numbered fallback below.
  std::string text(buf, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  if (text.empty()) text = "winsock error " + std::to_string(e);
  return text;
}

// Fetches the result of a connect that finished in the background. If getsockopt itself fails, its
// own error is returned, so the caller treats that as a failed connect too.
int PendingError(SocketHandle fd) {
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
// The return type of strerror_r picks the overload at compile time, so one of the two stays unused
// on each system.
[[maybe_unused]] const char* StrerrorText(int rc, const char* buf) { return rc == 0 ? buf : "unknown error"; }

std::string SystemText(int e) {
  char buf[128];
  return StrerrorText(strerror_r(e, buf, sizeof buf), buf);
}

// Reading SO_ERROR also clears it, so a second call would not report the same failure again.
int PendingError(SocketHandle fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  return err;
}

#endif

// EAGAIN and EWOULDBLOCK may differ.
bool WouldBlock(int e) { return e == kWouldBlock || e == EAGAIN; }

// Time left in whole milliseconds for poll. A deadline already past gives 0, which makes poll
// check once without waiting, where a negative number would make it wait for ever. Fractions are
// dropped, so 0.9 ms left also gives 0.
int MillisLeft(SocketDeadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > 1'000'000 ? 1'000'000 : static_cast<int>(left.count());
}

// Waits for `events` on `fd` until the deadline.
std::expected<void, SocketError> PollUntil(SocketHandle fd, short events, SocketDeadline deadline) {
  // Goes round again only after an interruption. The time left is worked out afresh from the fixed
  // deadline, so repeated signals do not lengthen the wait.
  for (;;) {
    PollEntry p{};
    p.fd = fd;
    p.events = events;
    const int n = PollOne(&p, MillisLeft(deadline));
    // An error or hang-up also wakes poll and counts as ready; the caller's next call on the
    // socket then finds out what happened.
    if (n > 0) return {};
    if (n == 0) return std::unexpected(SocketError{.timed_out = true});
    if (const int e = LastError(); e != kInterrupted) return std::unexpected(SocketError{.code = e});
  }
}

}  // namespace

#ifdef _WIN32

std::expected<SocketHandle, int> OpenStreamSocket() {
  // Winsock must be started before any socket is made. The static runs this once, on the first
  // call, and remembers the result for later ones.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return std::unexpected(WSASYSNOTREADY);
  const SOCKET fd = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (fd == INVALID_SOCKET) return std::unexpected(::WSAGetLastError());
  u_long on = 1;
  // Non-blocking mode makes connect, send and recv return at once, so that the waiting happens in
  // PollUntil, under the deadline.
  if (::ioctlsocket(fd, FIONBIO, &on) != 0) {
    // Saved first, because closesocket may overwrite the last error.
    const int e = ::WSAGetLastError();
    ::closesocket(fd);
    return std::unexpected(e);
  }
  return static_cast<SocketHandle>(fd);
}

// Windows raises no signal for a closed peer.
constexpr int kSendFlags = 0;

SocketHandle OpenSocket(int family, int type, int protocol) {
  return static_cast<SocketHandle>(::socket(family, type, protocol));
}

int CloseSocket(SocketHandle socket) { return ::closesocket(static_cast<SOCKET>(socket)); }

bool HasPeer(SocketHandle socket) {
  sockaddr_storage peer{};
  int size = sizeof(peer);
  return ::getpeername(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&peer), &size) == 0;
}

#else

#if defined(SOCK_NONBLOCK) && defined(SOCK_CLOEXEC)

// Linux: the flags come with the socket, and each send says MSG_NOSIGNAL.
std::expected<SocketHandle, int> OpenStreamSocket() {
  // Setting both flags in the call itself leaves no moment at which a child process could inherit
  // the descriptor.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(errno);
  return fd;
}

// Without this flag, sending to a peer that has closed raises SIGPIPE, which by default ends the
// process; with it, send fails with EPIPE.
constexpr int kSendFlags = MSG_NOSIGNAL;

#else

// macOS: the flags are set after the socket is made (the plugin starts no
// programs meanwhile), and the socket itself is told not to raise SIGPIPE.
std::expected<SocketHandle, int> OpenStreamSocket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return std::unexpected(errno);
  const int on = 1;
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) != 0) {
    const int e = errno;
    ::close(fd);
    return std::unexpected(e);
  }
  return fd;
}

constexpr int kSendFlags = 0;

#endif

// Unlike OpenStreamSocket, this leaves the socket blocking and inheritable unless type says
// otherwise, and reports failure as -1 with errno set.
SocketHandle OpenSocket(int family, int type, int protocol) { return ::socket(family, type, protocol); }

int CloseSocket(SocketHandle socket) { return ::close(socket); }

// getpeername succeeds only on a connected socket; the address it fills in is discarded.
bool HasPeer(SocketHandle socket) {
  sockaddr_storage peer{};
  socklen_t size = sizeof(peer);
  return ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
}

#endif

std::string SocketErrorText(int code) { return SystemText(code); }

// Expects a non-blocking IPv4 socket, as OpenStreamSocket makes. On an error or timeout the socket
// is left open, and closing it remains the caller's task.
std::expected<void, SocketError> ConnectLoopback(SocketHandle socket, std::uint16_t port, SocketDeadline deadline) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return {};
  // An interrupted connect carries on in the background, so it is waited for like one in progress;
  // calling connect again would fail with EALREADY.
  if (const int e = LastError(); e != kInProgress && e != kInterrupted) {
    return std::unexpected(SocketError{.code = e});
  }
  if (auto ready = PollUntil(socket, POLLOUT, deadline); !ready) return ready;
  // Writable means only that the attempt is over: a refused connection wakes poll as well, and
  // SO_ERROR tells the two apart.
  if (const int err = PendingError(socket); err != 0) return std::unexpected(SocketError{.code = err});
  return {};
}

// Sends first and waits only when the socket's buffer is full. After an error some of the bytes
// may already have gone out, and the result does not say how many.
std::expected<void, SocketError> SendAll(SocketHandle socket, std::string_view bytes, SocketDeadline deadline) {
  while (!bytes.empty()) {
    // Keeps the length within the int that Winsock's send takes: 3 GiB needs at least three
    // rounds.
    const std::size_t chunk = std::min<std::size_t>(bytes.size(), 1 << 30);
    const auto n = send(socket, bytes.data(), static_cast<SendSize>(chunk), kSendFlags);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    const int e = LastError();
    if (e == kInterrupted) continue;
    if (!WouldBlock(e)) return std::unexpected(SocketError{.code = e});
    if (auto ready = PollUntil(socket, POLLOUT, deadline); !ready) return ready;
  }
  return {};
}

// Returns as soon as some bytes are there, which may be fewer than n. A result of 0 means the peer
// has closed its side, or that n was 0.
std::expected<std::size_t, SocketError> ReceiveSome(SocketHandle socket, char* buf, std::size_t n,
                                                    SocketDeadline deadline) {
  const std::size_t chunk = std::min<std::size_t>(n, 1 << 30);
  for (;;) {
    const auto got = recv(socket, buf, static_cast<SendSize>(chunk), 0);
    if (got >= 0) return static_cast<std::size_t>(got);
    const int e = LastError();
    if (e == kInterrupted) continue;
    if (!WouldBlock(e)) return std::unexpected(SocketError{.code = e});
    if (auto ready = PollUntil(socket, POLLIN, deadline); !ready) return std::unexpected(ready.error());
  }
}

bool IsIpv6Address(const char* text) {
  unsigned char buf[16];
  return ::inet_pton(AF_INET6, text, buf) == 1;
}

}  // namespace ob::platform
