#include "platform/socket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ob::platform {

#ifdef _WIN32

std::expected<SocketHandle, int> OpenStreamSocket() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return std::unexpected(WSASYSNOTREADY);
  const SOCKET fd = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (fd == INVALID_SOCKET) return std::unexpected(::WSAGetLastError());
  u_long on = 1;
  if (::ioctlsocket(fd, FIONBIO, &on) != 0) {
    const int e = ::WSAGetLastError();
    ::closesocket(fd);
    return std::unexpected(e);
  }
  return static_cast<SocketHandle>(fd);
}

// Windows raises no signal for a closed peer.
int SendFlags() { return 0; }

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
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(errno);
  return fd;
}

int SendFlags() { return MSG_NOSIGNAL; }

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

int SendFlags() { return 0; }

#endif

SocketHandle OpenSocket(int family, int type, int protocol) { return ::socket(family, type, protocol); }

int CloseSocket(SocketHandle socket) { return ::close(socket); }

bool HasPeer(SocketHandle socket) {
  sockaddr_storage peer{};
  socklen_t size = sizeof(peer);
  return ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
}

#endif

bool IsIpv6Address(const char* text) {
  unsigned char buf[16];
  return ::inet_pton(AF_INET6, text, buf) == 1;
}

}  // namespace ob::platform
