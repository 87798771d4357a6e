// Where the trusted root certificates are on this system. Only paths are
// chosen here (a few stat calls); the TLS library reads certificates when a
// handshake needs them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ob::platform {

// What SSL_CERT_FILE or SSL_CERT_DIR named that is left out: the TLS library
// would open it when a handshake needs it, and a FIFO there waits for a
// writer for ever, a device is read without end.
struct IgnoredTrust {
  std::string entry;  // the path that is not a regular file
  std::string dir;    // the SSL_CERT_DIR folder that holds it; empty: it is SSL_CERT_FILE
};

struct Trust {
  std::string dirs;  // hashed certificate directories, ':'-separated; empty: none
  std::string file;  // a bundle of certificates; empty: none
  bool system_store = false;  // Windows: the system's certificate store as well
  std::vector<IgnoredTrust> ignored;  // to be told to the user
};

// The system's roots plus SSL_CERT_DIR (`cert_dir`, more directories) and
// SSL_CERT_FILE (`cert_file`, a bundle); "" for either: none. Linux: the hashed directory /etc/ssl/certs; where the system
// keeps no hashed directory (Red Hat family, SUSE, ...), its bundle file.
// Windows uses the system store (nothing to choose here). An SSL_CERT_FILE
// that exists but is not a regular file is ignored (the system's bundle
// stays), and so is an SSL_CERT_DIR folder holding a certificate name
// ("<8 hex digits>.<n>", CRLs "....r<n>") that is not one.
[[nodiscard]] Trust SystemTrust(const std::string& cert_file, const std::string& cert_dir);

// Whether the TLS library may read its configuration file, and what
// OPENSSL_CONF named that is left out.
struct TlsConfiguration {
  bool read = true;
  std::string ignored;  // OPENSSL_CONF, when it exists and is not a regular file
};

// The statically linked TLS library reads its configuration file from the
// folder it was built with, or from where OPENSSL_CONF (`openssl_conf`, ""
// when unset) says. On Windows that folder lies on the current drive, where
// any user may create it, so a configuration is read only from where
// OPENSSL_CONF says; elsewhere it is the system's /etc/ssl, which only
// administrators can write. What OPENSSL_CONF names is read only when it is
// a regular file (or does not exist, which the library passes over): the
// library would wait for ever on a FIFO and read a device without end,
// before any request. Then no configuration is read at all.
[[nodiscard]] TlsConfiguration ChooseTlsConfiguration(std::string_view openssl_conf);

// The choice itself, under a root folder, with the two variables given.
[[nodiscard]] Trust ChooseTrust(std::string_view root, const char* cert_file, const char* cert_dir);

}  // namespace ob::platform
