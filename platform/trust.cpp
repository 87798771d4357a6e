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

// Whether `path` exists and is something other than a regular file (links
// followed); a path that cannot be looked at is left to the TLS library.
bool NotRegular(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st);
}

// A name the TLS library opens in a hashed directory: "<8 hex digits>.<n>"
// for certificates, "<8 hex digits>.r<n>" for revocation lists.
bool HashedName(std::string_view name) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  if (name.size() < 10 || name[8] != '.') return false;
  for (std::size_t i = 0; i < 8; ++i)
    if (!hex(name[i])) return false;
  std::string_view n = name.substr(9);
  if (n.starts_with('r')) n.remove_prefix(1);
  if (n.empty()) return false;
  for (char c : n)
    if (c < '0' || c > '9') return false;
  return true;
}

// The first hashed name in `dir` that is not a regular file; empty when none
// (or the folder cannot be read, which the TLS library then finds too).
std::string FirstNotRegular(const std::string& dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (HashedName(it->path().filename().string()) && NotRegular(it->path())) return it->path().string();
  }
  return {};
}

// SSL_CERT_DIR's folders less those holding a hashed name that is not a
// regular file, each of which is added to `ignored`.
[[maybe_unused]] std::string UsableDirs(std::string_view list, std::vector<IgnoredTrust>& ignored) {
  const std::string whole(list);
  const std::size_t before = ignored.size();
  std::string kept;
  while (true) {
    const std::size_t colon = list.find(':');
    const std::string dir(list.substr(0, colon));
    if (std::string bad = dir.empty() ? std::string() : FirstNotRegular(dir); !bad.empty()) {
      ignored.push_back({std::move(bad), dir});
    } else {
      kept += kept.empty() ? dir : ":" + dir;
    }
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return ignored.size() == before ? whole : kept;
}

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
#if defined(_WIN32)
  // No FIFO or device can stand among the files here: the list goes to the
  // TLS library as it is.
  if (const char* dirs = NonEmpty(cert_dir)) t.dirs = t.dirs.empty() ? dirs : t.dirs + ":" + dirs;
#else
  if (const char* dirs = NonEmpty(cert_dir)) {
    const std::string usable = UsableDirs(dirs, t.ignored);
    if (!usable.empty()) t.dirs = t.dirs.empty() ? usable : t.dirs + ":" + usable;
  }
#endif
  if (const char* file = NonEmpty(cert_file)) {
    if (NotRegular(file)) {
      t.ignored.push_back({file, ""});
    } else {
      t.file = file;
    }
  }
  return t;
}

TlsConfiguration ChooseTlsConfiguration(std::string_view openssl_conf) {
  TlsConfiguration c;
#if defined(_WIN32)
  c.read = !openssl_conf.empty();
#endif
  if (!openssl_conf.empty() && NotRegular(std::string(openssl_conf))) {
    c.read = false;
    c.ignored = openssl_conf;
  }
  return c;
}

Trust SystemTrust(const std::string& cert_file, const std::string& cert_dir) {
  return ChooseTrust("", cert_file.c_str(), cert_dir.c_str());
}

}  // namespace ob::platform
