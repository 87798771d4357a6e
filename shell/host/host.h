// The link to the host's plugin service on 127.0.0.1:<port>: the reachability
// check and the host operations the plugin uses, each a net/rpc call over a
// new TCP connection, encoded with gob.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/host/gob.h"

namespace ob::host {

using Deadline = std::chrono::steady_clock::time_point;

// One call's connection to the host: the call is sent on it and the answer
// read from it.
class Link : public gob::Source {
 public:
  [[nodiscard]] virtual std::expected<void, std::string> SendAll(std::string_view bytes) = 0;
  // Whether a read failed for a reason of the connection (not of the data).
  virtual bool read_failed() const = 0;
};

// Opens the link of one call to the host listening on `port`, with every
// wait bounded by `deadline`. The error text reads like the host's own.
using Dialer = std::function<std::expected<std::unique_ptr<Link>, std::string>(std::string_view port,
                                                                               Deadline deadline)>;

// The plugin's dialer: TCP to 127.0.0.1:<port> (shell/host/socket.cpp).
[[nodiscard]] std::expected<std::unique_ptr<Link>, std::string> DialHost(std::string_view port,
                                                                       Deadline deadline);

struct VersionType {
  std::int64_t Major = 0, Minor = 0, Build = 0;
};

// One command of the metadata; its usage options are always empty.
struct PluginCommand {
  std::string Name, Alias, HelpText, Usage;
};

struct PluginMetadata {
  std::string Name;
  VersionType Version, LibraryVersion, MinCliVersion;
  std::vector<PluginCommand> Commands;
};

class Connection {
 public:
  // `timeout` bounds each call from connecting to the last byte of the
  // answer; `dial` opens each call's link (tests and the fuzz targets give
  // their own).
  explicit Connection(std::string port, std::chrono::milliseconds timeout = std::chrono::seconds(30),
                      Dialer dial = DialHost);

  // Up to 5 attempts to connect, 200 ms apart. The error reads like the
  // host's own, e.g. "dial tcp 127.0.0.1:<port>: connect: connection refused".
  [[nodiscard]] std::expected<void, std::string> Ping();

  // Each operation: an error the host answers comes back as its text;
  // failures to reach the host or to read its answer as a text of their own.
  [[nodiscard]] std::expected<bool, std::string> SetPluginMetadata(const PluginMetadata& md);
  [[nodiscard]] std::expected<std::string, std::string> ApiEndpoint();
  [[nodiscard]] std::expected<bool, std::string> IsLoggedIn();
  [[nodiscard]] std::expected<std::string, std::string> GetCurrentOrgGuid();
  [[nodiscard]] std::expected<std::string, std::string> GetCurrentSpaceGuid();
  [[nodiscard]] std::expected<std::string, std::string> AccessToken();

  const std::string& port() const { return port_; }

 private:
  [[nodiscard]] std::expected<gob::Value, std::string> Call(std::string_view method,
                                                            const PluginMetadata* md);

  std::string port_;
  std::chrono::milliseconds timeout_;
  Dialer dial_;
};

}  // namespace ob::host
