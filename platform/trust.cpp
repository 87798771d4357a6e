#include "platform/trust.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ob::platform {
namespace {

[[maybe_unused]] bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

const char* NonEmpty(const char* value) { return value != nullptr && *value != '\0' ? value : nullptr; }

}  // namespace

Trust ChooseTrust(std::string_view root, const char* cert_file, const char* cert_dir) {
  const std::string r(root);
  Trust t;
#if defined(_WIN32)
  t.system_store = true;
#elif defined(__APPLE__)
  // macOS keeps the system's roots in one bundle.
  if (Exists(r + "/etc/ssl/cert.pem")) t.file = "/etc/ssl/cert.pem";
#else
  if (Exists(r + "/etc/ssl/certs")) t.dirs = "/etc/ssl/certs";
  // Debian, Ubuntu and Alpine keep a hashed directory next to this bundle;
  // systems without it get their bundle file, the first that exists.
  if (!Exists(r + "/etc/ssl/certs/ca-certificates.crt")) {
    for (const char* bundle : {"/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"}) {
      if (Exists(r + bundle)) {
        t.file = bundle;
        break;
      }
    }
  }
#endif
  if (const char* dirs = NonEmpty(cert_dir)) t.dirs = t.dirs.empty() ? dirs : t.dirs + ":" + dirs;
  if (const char* file = NonEmpty(cert_file)) t.file = file;
  return t;
}

bool MayReadTlsConfiguration() {
#if defined(_WIN32)
  return NonEmpty(std::getenv("OPENSSL_CONF")) != nullptr;
#else
  return true;
#endif
}

Trust SystemTrust() { return ChooseTrust("", std::getenv("SSL_CERT_FILE"), std::getenv("SSL_CERT_DIR")); }

}  // namespace ob::platform
