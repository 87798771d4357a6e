// The sockets libcurl connects through (its open and close callbacks), and
// reading an IPv6 address text, for which Windows needs Winsock.
#pragma once

#include <cstdint>
#include <expected>

namespace ob::platform {

#ifdef _WIN32
using SocketHandle = std::uintptr_t;  // Winsock's SOCKET
#else
using SocketHandle = int;
#endif

// A TCP socket over IPv4 that does not block, that programs the plugin
// starts do not inherit, and whose sends to a peer that has gone away fail
// instead of raising SIGPIPE (with SendFlags()); the system's error code
// when it cannot be made.
[[nodiscard]] std::expected<SocketHandle, int> OpenStreamSocket();
// The flags for send() on such a socket.
[[nodiscard]] int SendFlags();

// socket(2); the system's invalid handle when it fails.
[[nodiscard]] SocketHandle OpenSocket(int family, int type, int protocol);
// 0, or the system's failure value.
int CloseSocket(SocketHandle socket);
// Whether the socket is connected to a peer.
[[nodiscard]] bool HasPeer(SocketHandle socket);

// Whether `text` is an IPv6 address in the textual form of RFC 4291 (no zone).
[[nodiscard]] bool IsIpv6Address(const char* text);

}  // namespace ob::platform
