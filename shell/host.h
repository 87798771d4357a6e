// The link to the host's plugin service on 127.0.0.1:<port>: the reachability
// check and the host operations the plugin uses, each a net/rpc call over a
// new TCP connection, encoded with gob.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ob::gob {
struct Value;
}

namespace ob::host {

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
  // `timeout` bounds each call from connecting to the last byte of the answer.
  explicit Connection(std::string port,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));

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
};

}  // namespace ob::host
