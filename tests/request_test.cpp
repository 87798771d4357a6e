// DoRequest's checks before anything is sent, its failure texts, and the
// address and header forms it builds. Exchanges with a service are covered by
// the end-to-end tests.
#include "client/request.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "client/address.h"
#include "client/header_lines.h"

namespace ob {
namespace {

// A local TCP port. Listening, it shows whether a connection was attempted;
// not listening, connections to it are refused at once.
class LocalPort {
 public:
  explicit LocalPort(bool listen) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(addr);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&addr), size), 0);
    EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size), 0);
    if (listen) {
      EXPECT_EQ(::listen(fd_, 4), 0);
    }
    port_ = std::to_string(ntohs(addr.sin_port));
  }
  ~LocalPort() { close(fd_); }
  std::string Url(const std::string& path) const { return "https://127.0.0.1:" + port_ + path; }
  bool Contacted() const {
    int conn = accept(fd_, nullptr, nullptr);
    if (conn < 0) return false;
    close(conn);
    return true;
  }

 private:
  int fd_ = -1;
  std::string port_;
};

class DoRequestTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy",
                             "HTTP_PROXY", "http_proxy"}) {
      unsetenv(name);
    }
  }
};

TEST_F(DoRequestTest, AddressThatCannotBeRead) {
  using enum RequestError::Kind;
  struct Case {
    const char* url;
    RequestError::Kind kind;
    const char* want;
  };
  static constexpr Case kCases[] = {
      // What an empty service endpoint leaves of an address.
      {"/v3/events", kBadAddress, "parse /v3/events: missing protocol scheme"},
      {"", kBadAddress, "parse : missing protocol scheme"},
      {"https://orbalog example/v3/events", kBadAddress, "parse https://orbalog example/v3/events: Bad hostname"},
      {"https://orbalog.example:99999/v3/events", kBadAddress,
       "parse https://orbalog.example:99999/v3/events: "
       "Port number was not a decimal number between 0 and 65535"},
      {"ftp://orbalog.example/v3/events", kNotSent,
       "Get ftp://orbalog.example/v3/events: unsupported protocol scheme \"ftp\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    auto response = DoRequest({"GET", c.url, std::nullopt, {}}, {});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, c.kind);
    EXPECT_EQ(response.error().text, c.want);
  }
}

TEST_F(DoRequestTest, HeaderValueWithLineBreakIsRefusedBeforeSending) {
  struct Case {
    const char* name;
    const char* token;
    const char* space;
    Headers headers;
    std::string want_cause;
  };
  const Case kCases[] = {
      {"token", "bearer secret\r\nX-Evil: 1", "space-guid-1", {},
       "the value of header \"X-Auth-Token\" holds a line break or NUL character"},
      {"space", "bearer secret", "space\nguid", {},
       "the value of header \"X-Auth-Project-Id\" holds a line break or NUL character"},
      {"session ID", "bearer secret", "space-guid-1", {{"SESSIONID", "abc\ndef"}},
       "the value of header \"SESSIONID\" holds a line break or NUL character"},
      {"NUL in output path", "bearer secret", "space-guid-1", {{"OUTPUT", std::string("out\0put", 7)}},
       "the value of header \"OUTPUT\" holds a line break or NUL character"},
      {"bad name", "bearer secret", "space-guid-1", {{"X-Auth\r\nService", "svc"}},
       "invalid header name \"X-Auth??Service\""},
  };
  LocalPort service(/*listen=*/true);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto response = DoRequest({"GET", service.Url("/v3/events"), std::nullopt, c.headers, c.token, c.space}, {});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, RequestError::Kind::kNotSent);
    EXPECT_EQ(response.error().text, "Get " + service.Url("/v3/events") + ": " + c.want_cause);
    EXPECT_EQ(response.error().text.find("secret"), std::string::npos);
    EXPECT_FALSE(service.Contacted());
  }
}

TEST_F(DoRequestTest, FailedExchangeNamesMethodAndAddress) {
  struct Case {
    const char* method;
    const char* title;
  };
  static constexpr Case kCases[] = {
      {"GET", "Get"}, {"POST", "Post"}, {"PUT", "Put"}, {"DELETE", "Delete"}, {"", "Get"}};
  LocalPort refusing(/*listen=*/false);
  const std::string url = refusing.Url("/v3/sessions/abc");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.method);
    auto response = DoRequest({c.method, url, std::string("{}"), {}, "bearer secret-token", "space-guid-1"}, {});
    ASSERT_FALSE(response);
    const std::string prefix = std::string(c.title) + " " + url + ": ";
    EXPECT_EQ(response.error().kind, RequestError::Kind::kExchange);
    EXPECT_EQ(response.error().text.substr(0, prefix.size()), prefix);
    EXPECT_GT(response.error().text.size(), prefix.size());  // a cause follows
    EXPECT_EQ(response.error().text.find("secret"), std::string::npos);
  }
}

TEST(EscapeAddress, IdentifiersKeepTheirMeaningButNotTheirBlanks) {
  struct Case {
    const char* name;
    const char* address;
    const char* want;
  };
  static constexpr Case kCases[] = {
      {"plain", "https://h.example/v3/sessions/abc", "https://h.example/v3/sessions/abc"},
      {"slash adds a path segment", "https://h.example/v3/sessions/a/b",
       "https://h.example/v3/sessions/a/b"},
      {"question mark starts a query", "https://h.example/v3/sessions/a?b=c d",
       "https://h.example/v3/sessions/a?b=c%20d"},
      {"hash starts a fragment, a second one is escaped", "https://h.example/v3/x#a#b",
       "https://h.example/v3/x#a%23b"},
      {"blanks and quotes", "https://h.example/v3/sessions/a b\"c",
       "https://h.example/v3/sessions/a%20b%22c"},
      {"escapes kept, a lone percent escaped", "https://h.example/v3/a%20b%zz%4",
       "https://h.example/v3/a%20b%25zz%254"},
      {"bytes above 127 and controls", "https://h.example/v3/\xc3\xa9\t\r\n",
       "https://h.example/v3/%C3%A9%09%0D%0A"},
      {"authority untouched", "https://us er@h.example:443/a b", "https://us er@h.example:443/a%20b"},
      {"no path", "https://h.example", "https://h.example"},
      {"relative reference", "/v3/a b", "/v3/a%20b"},
      {"network-path reference", "//other.example/a b", "//other.example/a%20b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EscapeAddress(c.address), c.want);
  }
}

TEST(HeaderLines, OwnHeadersFirstThenConnectionTypeAndIdentity) {
  const Headers own = {{"Accept-Encoding", "gzip"},
                       {"connection", "keep-alive"},
                       {"SIZE", "1024"},
                       {"OUTPUT", ""},
                       {"SESSIONID", "s-1"}};
  const Identity identity{"bearer abc", ""};
  EXPECT_EQ(HeaderLines(own, identity, /*with_identity=*/true),
            (std::vector<std::string>{"Accept-Encoding: gzip", "Size: 1024", "Output;",
                                      "Sessionid: s-1", "Connection: Close",
                                      "Content-Type: application/json",
                                      "X-Auth-Token: bearer abc", "X-Auth-Project-Id;", "Accept:",
                                      "Expect:"}));
  // Towards another host the identity stays behind; the handler's own
  // "Accept" replaces the suppressed default.
  EXPECT_EQ(HeaderLines({{"Accept", "text/plain"}}, identity, /*with_identity=*/false),
            (std::vector<std::string>{"Accept: text/plain", "Connection: Close",
                                      "Content-Type: application/json", "Expect:"}));
}

}  // namespace
}  // namespace ob
