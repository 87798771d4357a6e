// The choice of trusted roots on Linux systems laid out like Debian, Red Hat
// and Alpine, with and without SSL_CERT_FILE / SSL_CERT_DIR.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "platform/trust.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  std::initializer_list<const char*> files;  // created under the root
  const char* cert_file;
  const char* cert_dir;
  const char* want_dirs;
  const char* want_file;
};

TEST(Trust, ChoosesTheSystemsDirectoryOrBundle) {
  const Case cases[] = {
      {"debian", {"etc/ssl/certs/ca-certificates.crt"}, nullptr, nullptr, "/etc/ssl/certs", ""},
      {"red hat: certs folder holds no hashed roots",
       {"etc/ssl/certs/ca-bundle.crt", "etc/pki/tls/certs/ca-bundle.crt"}, nullptr, nullptr, "/etc/ssl/certs",
       "/etc/pki/tls/certs/ca-bundle.crt"},
      {"only a cert.pem", {"etc/ssl/cert.pem"}, nullptr, nullptr, "", "/etc/ssl/cert.pem"},
      {"nothing at all", {}, nullptr, nullptr, "", ""},
      {"variables add a directory and replace the bundle", {"etc/pki/tls/certs/ca-bundle.crt"}, "/x/ca.pem",
       "/a:/b", "/a:/b", "/x/ca.pem"},
      {"empty variables count as unset", {"etc/ssl/certs/ca-certificates.crt"}, "", "", "/etc/ssl/certs", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = fs::path(testing::TempDir()) / "trust" / c.name;
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* f : c.files) {
      fs::create_directories((root / f).parent_path());
      std::ofstream(root / f) << "x";
    }
    const ob::platform::Trust t = ob::platform::ChooseTrust(root.string(), c.cert_file, c.cert_dir);
    EXPECT_EQ(t.dirs, c.want_dirs);
    EXPECT_EQ(t.file, c.want_file);
  }
}

}  // namespace
