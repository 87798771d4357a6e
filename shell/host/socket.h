// The host link's TCP connection to the host's loopback port, readable as a
// gob byte source, with every wait bounded by the call's deadline
// (platform/socket.h does the waiting).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/socket.h"
#include "shell/host/host.h"

namespace ob::host {

class Socket final : public Link {
 public:
  // Connects to 127.0.0.1:port. The error text reads like Go's net package,
  // as the host's own plugin library would print it.
  [[nodiscard]] static std::expected<Socket, std::string> Dial(std::string_view port,
                                                               Deadline deadline);

  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&&) = delete;
  ~Socket() override;

  [[nodiscard]] std::expected<void, std::string> SendAll(std::string_view bytes) override;
  [[nodiscard]] std::expected<std::size_t, std::string> ReadSome(char* buf, std::size_t n) override;
  bool read_failed() const override { return read_failed_; }

 private:
  static constexpr platform::SocketHandle kClosed = static_cast<platform::SocketHandle>(-1);

  Socket(platform::SocketHandle fd, Deadline deadline) : fd_(fd), deadline_(deadline) {}

  platform::SocketHandle fd_ = kClosed;
  Deadline deadline_;
  bool read_failed_ = false;
};

}  // namespace ob::host
