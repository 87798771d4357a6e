// Test tool: sends one request through DoRequest and prints what came back.
//   request_driver METHOD URL [--body TEXT] [--header 'Name: value']...
//                  [--show NAME]... [--discard]
// Prints "status N", one "Name: value" line per --show, an empty line and
// the body (with --discard only "bytes N largest M", the body's size and its
// largest piece). A request failure is printed on standard error with exit
// status 1; a read error after the headers with exit status 2. The identity
// headers carry OB_TOKEN and OB_SPACE.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "client/request.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: request_driver METHOD URL [--body TEXT] [--header 'Name: value']... "
                 "[--show NAME]... [--discard]\n";
    return 64;
  }
  // The identity the plugin takes from the login check comes from the
  // environment here.
  const ob::platform::Environment env = ob::platform::ReadEnvironment();
  const ob::ClientEnvironment client{env.ssl_cert_file, env.ssl_cert_dir, env.openssl_conf, env.proxy};
  ob::Request req{argv[1],     argv[2], std::nullopt, {}, ob::platform::EnvValue("OB_TOKEN"),
                  ob::platform::EnvValue("OB_SPACE")};
  std::vector<std::string> shown;
  bool discard = false;
  for (int i = 3; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--discard") {
      discard = true;
    } else if (i + 1 < argc && arg == "--body") {
      req.body = argv[++i];
    } else if (i + 1 < argc && arg == "--show") {
      shown.emplace_back(argv[++i]);
    } else if (i + 1 < argc && arg == "--header") {
      std::string_view line = argv[++i];
      size_t colon = line.find(':');
      std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
      if (value.starts_with(' ')) value.remove_prefix(1);
      req.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    } else {
      std::cerr << "unknown argument " << arg << "\n";
      return 64;
    }
  }

  auto response = ob::DoRequest(std::move(req), client);
  if (!response) {
    std::cerr << response.error().text << "\n";
    return 1;
  }
  std::cout << "status " << (*response)->Status() << "\n";
  for (const std::string& name : shown) std::cout << name << ": " << (*response)->Header(name) << "\n";
  std::cout << "\n";
  long long bytes = 0;
  size_t largest = 0;
  std::string chunk;
  while (true) {
    auto more = (*response)->Read(chunk);
    if (!more) {
      std::cout.flush();
      std::cerr << more.error() << "\n";
      return 2;
    }
    if (!*more) break;
    bytes += static_cast<long long>(chunk.size());
    largest = std::max(largest, chunk.size());
    if (!discard) std::cout.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  if (discard) std::cout << "bytes " << bytes << " largest " << largest << "\n";
  return 0;
}
