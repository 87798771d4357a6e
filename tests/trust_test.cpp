// The choice of trusted roots on Linux systems laid out like Debian, Red Hat
// and Alpine, with and without SSL_CERT_FILE / SSL_CERT_DIR.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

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

// What SSL_CERT_FILE or SSL_CERT_DIR names is opened by the TLS library when
// a handshake needs it: a FIFO there would wait for ever, a device never end.
TEST(Trust, IgnoresWhatIsNotARegularFile) {
  const fs::path root = fs::path(testing::TempDir()) / "trust-not-regular";
  fs::remove_all(root);
  fs::create_directories(root / "fifo-dir");
  fs::create_directories(root / "good-dir");
  fs::create_directories(root / "other-fifo-dir");
  std::ofstream(root / "ca.pem") << "x";
  std::ofstream(root / "good-dir/0123abcd.0") << "x";
  const std::string fifo = (root / "ca.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((root / "fifo-dir/0123abcd.0").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((root / "other-fifo-dir/notes").c_str(), 0600), 0);
  fs::create_symlink(root / "ca.pem", root / "link.pem");
  fs::create_symlink("/dev/zero", root / "good-dir/0123abcd.r1");
  const std::string r = root.string();

  struct Case {
    const char* name;
    std::string cert_file, cert_dir;
    std::string want_dirs, want_file;
    std::vector<ob::platform::IgnoredTrust> want_ignored;
  };
  const Case cases[] = {
      {"a FIFO as the bundle", fifo, "", "", "", {{fifo, ""}}},
      {"a folder as the bundle", r + "/good-dir", "", "", "", {{r + "/good-dir", ""}}},
      {"a link to a regular bundle", r + "/link.pem", "", "", r + "/link.pem", {}},
      {"a FIFO with a certificate's name: its folder goes", "", r + "/fifo-dir:" + r + "/other-fifo-dir",
       r + "/other-fifo-dir", "", {{r + "/fifo-dir/0123abcd.0", r + "/fifo-dir"}}},
      {"a device with a revocation list's name", "", r + "/good-dir", "", "",
       {{r + "/good-dir/0123abcd.r1", r + "/good-dir"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The root holds no system roots: only the variables count.
    const ob::platform::Trust t = ob::platform::ChooseTrust(r, c.cert_file.c_str(), c.cert_dir.c_str());
    EXPECT_EQ(t.dirs, c.want_dirs);
    EXPECT_EQ(t.file, c.want_file);
    ASSERT_EQ(t.ignored.size(), c.want_ignored.size());
    for (std::size_t i = 0; i < t.ignored.size(); ++i) {
      EXPECT_EQ(t.ignored[i].entry, c.want_ignored[i].entry);
      EXPECT_EQ(t.ignored[i].dir, c.want_ignored[i].dir);
    }
  }
}

}  // namespace
