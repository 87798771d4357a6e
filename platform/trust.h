// Where the trusted root certificates are on this system. Only paths are
// chosen here (a few stat calls); the TLS library reads certificates when a
// handshake needs them.
#pragma once

#include <string>
#include <string_view>

namespace ob::platform {

struct Trust {
  std::string dirs;  // hashed certificate directories, ':'-separated; empty: none
  std::string file;  // a bundle of certificates; empty: none
  bool system_store = false;  // Windows: the system's certificate store as well
};

// The system's roots plus SSL_CERT_DIR (more directories) and SSL_CERT_FILE
// (a bundle). Linux: the hashed directory /etc/ssl/certs; where the system
// keeps no hashed directory (Red Hat family, SUSE, ...), its bundle file.
// Windows uses the system store (nothing to choose here).
[[nodiscard]] Trust SystemTrust();

// Whether the statically linked TLS library may read its configuration file
// from the folder it was built with. On Windows that folder lies on the
// current drive, where any user may create it, so a configuration is read
// there only from where OPENSSL_CONF says; elsewhere it is the system's
// /etc/ssl, which only administrators can write.
[[nodiscard]] bool MayReadTlsConfiguration();

// The choice itself, under a root folder, with the two variables given.
[[nodiscard]] Trust ChooseTrust(std::string_view root, const char* cert_file, const char* cert_dir);

}  // namespace ob::platform
