// Proxy passwords masked in the client library's messages.
#include "client/proxy_secrets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ob {
namespace {

TEST(MaskProxyPasswords, Cases) {
  struct Case {
    const char* name;
    std::string proxy;
    std::string text;
    std::string want;
  } const kCases[] = {
      {"port not a number", "http://alice:S3cretPw@127.0.0.1:abc",
       "Unsupported proxy syntax in 'http://alice:S3cretPw@127.0.0.1:abc'",
       "Unsupported proxy syntax in 'http://alice:***@127.0.0.1:abc'"},
      {"no scheme", "alice:S3cretPw@127.0.0.1:abc", "Unsupported proxy syntax in 'alice:S3cretPw@127.0.0.1:abc'",
       "Unsupported proxy syntax in 'alice:***@127.0.0.1:abc'"},
      {"an @ and a / in the password", "http://alice:p@s/s@[::1:8080", "'http://alice:p@s/s@[::1:8080' twice: 'http://alice:p@s/s@[::1:8080'",
       "'http://alice:***@[::1:8080' twice: 'http://alice:***@[::1:8080'"},
      {"user name alone stays", "http://alice@127.0.0.1:abc", "in 'http://alice@127.0.0.1:abc'",
       "in 'http://alice@127.0.0.1:abc'"},
      {"empty password", "http://alice:@127.0.0.1:abc", "in 'http://alice:@127.0.0.1:abc'",
       "in 'http://alice:@127.0.0.1:abc'"},
      {"no user information", "http://127.0.0.1:abc", "in 'http://127.0.0.1:abc'", "in 'http://127.0.0.1:abc'"},
      {"a text without the address", "http://alice:S3cretPw@proxy:8080", "Could not resolve proxy: proxy",
       "Could not resolve proxy: proxy"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> proxies{c.proxy};
    EXPECT_EQ(MaskProxyPasswords(c.text, proxies), c.want);
  }
}

}  // namespace
}  // namespace ob
