#include "platform/socket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ob::platform {

#ifdef _WIN32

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
