// Sockets, everything that differs between POSIX sockets and Winsock: the
// ones libcurl connects through (its open and close callbacks), the host
// link's TCP connection with a deadline on every wait, and reading an IPv6
// address text, for which Windows needs Winsock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace ob::platform {

#ifdef _WIN32
using SocketHandle = std::uintptr_t;  // Winsock's SOCKET
#else
using SocketHandle = int;
#endif

using SocketDeadline = std::chrono::steady_clock::time_point;

// Why a socket call failed: the system's error code (errno, or a Winsock
// code), or that the deadline passed first.
struct SocketError {
  int code = 0;
  bool timed_out = false;
};

// The system's text for a socket error code, as it writes it
// ("Connection refused").
[[nodiscard]] std::string SocketErrorText(int code);

// A TCP socket over IPv4 that does not block, that programs the plugin
// starts do not inherit, and whose sends to a peer that has gone away fail
// instead of raising SIGPIPE; the system's error code when it cannot be made.
[[nodiscard]] std::expected<SocketHandle, int> OpenStreamSocket();

// Connects such a socket to 127.0.0.1:port, waiting until `deadline`.
[[nodiscard]] std::expected<void, SocketError> ConnectLoopback(SocketHandle socket, std::uint16_t port,
                                                               SocketDeadline deadline);
// Sends all of `bytes` on such a socket, waiting while the system's buffer is full.
[[nodiscard]] std::expected<void, SocketError> SendAll(SocketHandle socket, std::string_view bytes,
                                                       SocketDeadline deadline);
// Reads at most `n` bytes from such a socket, waiting until some arrive;
// 0 at the end of the stream.
[[nodiscard]] std::expected<std::size_t, SocketError> ReceiveSome(SocketHandle socket, char* buf, std::size_t n,
                                                                  SocketDeadline deadline);

// socket(2); the system's invalid handle when it fails.
[[nodiscard]] SocketHandle OpenSocket(int family, int type, int protocol);
// 0, or the system's failure value.
int CloseSocket(SocketHandle socket);
// Whether the socket is connected to a peer.
[[nodiscard]] bool HasPeer(SocketHandle socket);

// Whether `text` is an IPv6 address in the textual form of RFC 4291 (no zone).
[[nodiscard]] bool IsIpv6Address(const char* text);

}  // namespace ob::platform
