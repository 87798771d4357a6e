// Dialling the host and moving a call's bytes, with the error texts the
// host's own plugin library would print; the sockets themselves are
// platform/socket.cpp's.
#include "shell/host/socket.h"

#include <charconv>
#include <cstdint>

#include "util/ascii.h"

namespace ob::host {
namespace {

// Go prints system errors in lower case ("connection refused").
std::string ErrnoText(int e) {
  std::string text = platform::SocketErrorText(e);
  if (!text.empty()) text[0] = ToLower(text[0]);
  return text;
}

// A failed wait for the host once connected.
std::string WaitText(const platform::SocketError& e) {
  // The code is read only when the wait did not time out.
  return e.timed_out ? std::string("the host did not answer in time") : ErrnoText(e.code);
}

}  // namespace

std::expected<Socket, std::string> Socket::Dial(std::string_view port, Deadline deadline) {
  const std::string address = "127.0.0.1:" + std::string(port);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars stops at the first character that is not a digit, so comparing `end` refuses "80x",
  // which would otherwise pass as 80. The upper bound keeps the cast to 16 bits below exact: 65536
  // would become 0.
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535) {
    return std::unexpected("dial tcp: address " + address + ": invalid port");
  }
  const std::string prefix = "dial tcp " + address + ": ";

  auto fd = platform::OpenStreamSocket();
  if (!fd) return std::unexpected(prefix + "socket: " + ErrnoText(fd.error()));
  // The Socket owns the descriptor from here on, so the error returns below close it through the
  // destructor.
  Socket s(*fd, deadline);
  if (auto connected = platform::ConnectLoopback(*fd, static_cast<std::uint16_t>(value), deadline); !connected) {
    if (connected.error().timed_out) return std::unexpected(prefix + "i/o timeout");
    return std::unexpected(prefix + "connect: " + ErrnoText(connected.error().code));
  }
  return s;
}

// The source is marked closed, or both destructors would close the same descriptor. DialHost
// relies on this.
Socket::Socket(Socket&& other) noexcept
    : fd_(other.fd_), deadline_(other.deadline_), read_failed_(other.read_failed_) {
  other.fd_ = kClosed;
}

Socket::~Socket() {
  if (fd_ != kClosed) platform::CloseSocket(fd_);
}

std::expected<void, std::string> Socket::SendAll(std::string_view bytes) {
  if (auto sent = platform::SendAll(fd_, bytes, deadline_); !sent) return std::unexpected(WaitText(sent.error()));
  return {};
}

std::expected<std::size_t, std::string> Socket::ReadSome(char* buf, std::size_t n) {
  auto got = platform::ReceiveSome(fd_, buf, n, deadline_);
  if (!got) {
    // Recorded so that Connection::Call can tell a failed read from malformed data; a failed send
    // leaves it unset.
    read_failed_ = true;
    return std::unexpected(WaitText(got.error()));
  }
  return *got;
}

std::expected<std::unique_ptr<Link>, std::string> DialHost(std::string_view port, Deadline deadline) {
  auto socket = Socket::Dial(port, deadline);
  if (!socket) return std::unexpected(std::move(socket.error()));
  // Moved to the heap to be owned as a Link; the emptied local then closes nothing.
  return std::make_unique<Socket>(std::move(*socket));
}

}  // namespace ob::host
