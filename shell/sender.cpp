#include "shell/sender.h"

#include <memory>
#include <ostream>

namespace ob {

ClientEnvironment ClientSettings(const platform::Environment& env) {
  return ClientEnvironment{.cert_file = env.ssl_cert_file,
                           .cert_dir = env.ssl_cert_dir,
                           .openssl_conf = env.openssl_conf,
                           .proxy = env.proxy,
                           .no_proxy = env.no_proxy};
}

SendFunction ServiceSender(const platform::Environment& env, const Streams& io) {
  auto told = std::make_shared<bool>(false);
  return [client = ClientSettings(env), err = io.err, told](Request req) {
    auto resp = DoRequest(std::move(req), client);
    const std::vector<std::string>& warnings = resp ? (*resp)->Warnings() : resp.error().warnings;
    // The same setting is left out of every request: once is enough.
    if (!*told && !warnings.empty()) {
      *told = true;
      for (const std::string& w : warnings) *err << w << '\n';
      err->flush();
    }
    return resp;
  };
}

}  // namespace ob
