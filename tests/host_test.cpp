// The host link against a loopback server that reads each call and answers
// with the bytes Go's net/rpc writes (tests/gob_fixtures.h), cut short, garbled or withheld.
#include "shell/host/host.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/host/gob.h"
#include "tests/gob_fixtures.h"

namespace ob::host {
namespace {

using namespace std::chrono_literals;
namespace fx = ob::fixtures;

// Lends a connected socket to the gob decoder as its source of bytes. The descriptor is borrowed:
// Serve closes it once the script has run.
class FdSource final : public gob::Source {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::expected<std::size_t, std::string> ReadSome(char* buf, std::size_t n) override {
    // A zero from recv (the peer closed its end) is passed on as a count of zero; a negative
    // result alone becomes an error.
    const ssize_t got = recv(fd_, buf, n, 0);
    if (got < 0) return std::unexpected("recv failed");
    return static_cast<std::size_t>(got);
  }

 private:
  int fd_;
};

// A send may take just part of the bytes, so the part taken is dropped and the rest tried again.
// MSG_NOSIGNAL keeps a peer that has hung up from raising SIGPIPE and ending the test process; a
// failed send simply stops the writing.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Serves connections one at a time on a thread: decodes the call (header and
// argument), records it, and lets the script answer.
class FakeHost {
 public:
  using Script = std::function<void(int fd)>;

  // Port 0 in the zeroed address lets the system pick a free port, which getsockname reads back.
  // The socket listens before the constructor returns, so a client may connect at once, even if
  // Serve has not yet reached accept.
  explicit FakeHost(Script script) : script_(std::move(script)) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), len) != 0 ||
        listen(listen_fd_, 8) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
      ADD_FAILURE() << "cannot listen";
    }
    port_ = std::to_string(ntohs(sa.sin_port));
    // Started in the body, when all members exist: mu_, methods_ and last_arg_ are declared after
    // thread_, so a start in the initialiser list could let Serve use them unconstructed.
    thread_ = std::thread([this] { Serve(); });
  }

  // The thread is joined before the descriptor is closed, or Serve could poll a number already
  // closed or reused. The join also waits for a running script, so a script must return once its
  // client has closed.
  ~FakeHost() {
    stop_ = true;
    thread_.join();
    close(listen_fd_);
  }

  const std::string& port() const { return port_; }

  std::vector<std::string> methods() {
    std::lock_guard lock(mu_);
    return methods_;
  }
  gob::Value last_arg() {
    std::lock_guard lock(mu_);
    return last_arg_;
  }
  int dials() { return dials_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      // The 20 ms limit bounds how long an idle server takes to notice stop_.
      if (poll(&p, 1, 20) <= 0) continue;
      const int fd = accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) continue;
      ++dials_;
      FdSource src(fd);
      // One decoder reads both header and argument, since a gob stream describes a type once and
      // later values refer back to it.
      gob::Decoder dec(src);
      auto header = dec.Decode();
      if (header) {
        auto arg = dec.Decode();
        const gob::Value* method = header->Member("ServiceMethod");
        // The call is recorded before the script answers, so a caller that has its answer also
        // finds the call in methods(). The lock ends with this block; a script that blocks does
        // not hold up the accessors.
        std::lock_guard lock(mu_);
        methods_.push_back(method ? method->text : "?");
        if (arg) last_arg_ = *arg;
      }
      if (header) script_(fd);  // a bare connect (the reachability check) gets nothing
      // This close gives the client its end of input, on which the cases with a short or missing
      // answer depend.
      close(fd);
    }
  }

  Script script_;
  int listen_fd_ = -1;
  std::string port_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> dials_{0};
  // Guards methods_ and last_arg_, written by the server thread and copied out by the test's
  // thread.
  std::mutex mu_;
  std::vector<std::string> methods_;
  gob::Value last_arg_;
};

FakeHost::Script Answer(std::string bytes) {
  return [bytes = std::move(bytes)](int fd) { WriteAll(fd, bytes); };
}

// A port nothing listens on.
std::string ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  bind(fd, reinterpret_cast<sockaddr*>(&sa), len);
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  // The port was bound but never listened on, so a connect to it is refused.
  close(fd);
  return std::to_string(ntohs(sa.sin_port));
}

enum class Op { ApiEndpoint, IsLoggedIn, GetCurrentOrg, GetCurrentSpace, AccessToken };

// The operation's result as one text: the value, or "error: " and the error.
std::string Perform(Connection& c, Op op) {
  // Generic because the operations yield either a bool or a text; if constexpr drops the branch
  // that would not compile for the type at hand.
  auto text = [](auto r) -> std::string {
    if (!r) return "error: " + r.error();
    if constexpr (std::is_same_v<std::decay_t<decltype(*r)>, bool>) {
      return *r ? "true" : "false";
    } else {
      return *r;
    }
  };
  switch (op) {
    case Op::ApiEndpoint: return text(c.ApiEndpoint());
    case Op::IsLoggedIn: return text(c.IsLoggedIn());
    case Op::GetCurrentOrg: return text(c.GetCurrentOrgGuid());
    case Op::GetCurrentSpace: return text(c.GetCurrentSpaceGuid());
    case Op::AccessToken: return text(c.AccessToken());
  }
  return "";
}

TEST(HostConnection, Operations) {
  const std::string org = fx::Gob("get_current_org_answer");
  struct Case {
    const char* name;
    Op op;
    const char* method;
    FakeHost::Script script;
    std::string want;
    std::chrono::milliseconds timeout = 5s;
  };
  // The HTTP text fails as a cut message because gob takes its first byte, "H" (0x48), as a length
  // of 72, while 27 bytes follow.
  const Case cases[] = {
      {"api endpoint", Op::ApiEndpoint, "CliRpcCmd.ApiEndpoint",
       Answer(fx::Gob("api_endpoint_answer")), "https://api.eu-de.corvane.example"},
      {"logged in", Op::IsLoggedIn, "CliRpcCmd.IsLoggedIn",
       Answer(fx::Gob("is_logged_in_answer")), "true"},
      {"org with quota", Op::GetCurrentOrg, "CliRpcCmd.GetCurrentOrg", Answer(org), "org-guid-1"},
      {"space", Op::GetCurrentSpace, "CliRpcCmd.GetCurrentSpace",
       Answer(fx::Gob("get_current_space_answer")), "space-guid-1"},
      {"no space targeted", Op::GetCurrentSpace, "CliRpcCmd.GetCurrentSpace",
       Answer(fx::Gob("no_space_answer")), ""},
      {"error answered by the host", Op::AccessToken, "CliRpcCmd.AccessToken",
       Answer(fx::Gob("access_token_error_answer")), "error: token expired"},
      {"reply of another type", Op::AccessToken, "CliRpcCmd.AccessToken",
       Answer(fx::Gob("is_logged_in_answer")),
       "error: CliRpcCmd.AccessToken: the host's answer has an unexpected type"},
      {"answer to another call", Op::GetCurrentSpace, "CliRpcCmd.GetCurrentSpace",
       Answer(fx::Gob("get_current_space_seq7_answer")),
       "error: CliRpcCmd.GetCurrentSpace: the host answered another call"},
      {"answer cut short", Op::GetCurrentOrg, "CliRpcCmd.GetCurrentOrg",
       Answer(org.substr(0, org.size() - 5)),
       "error: CliRpcCmd.GetCurrentOrg: malformed answer from the host: the input ends inside a "
       "message"},
      {"closed without answer", Op::ApiEndpoint, "CliRpcCmd.ApiEndpoint", [](int) {},
       "error: CliRpcCmd.ApiEndpoint: malformed answer from the host: the input ends before a "
       "value"},
      {"not gob at all", Op::ApiEndpoint, "CliRpcCmd.ApiEndpoint",
       Answer("HTTP/1.1 400 Bad Request\r\n\r\n"),
       "error: CliRpcCmd.ApiEndpoint: malformed answer from the host: the input ends inside a "
       "message"},
      {"no answer in time", Op::IsLoggedIn, "CliRpcCmd.IsLoggedIn",
       [](int fd) {
         // The connection has to stay open here: returning would close it, and the client would
         // report an end of input instead of a timeout.
         char buf[16];
         while (recv(fd, buf, sizeof buf, 0) > 0) {
         }  // until the caller gives up and closes
       },
       "error: CliRpcCmd.IsLoggedIn: reading the answer: the host did not answer in time", 300ms},
  };
  // A new server for each case, so methods() must hold exactly one entry; a call sent twice would
  // show as a second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost fake(c.script);
    Connection conn(fake.port(), c.timeout);
    EXPECT_EQ(Perform(conn, c.op), c.want);
    EXPECT_EQ(fake.methods(), std::vector<std::string>{c.method});
    const gob::Value arg = fake.last_arg();
    EXPECT_EQ(arg.kind, gob::Kind::String);  // every operation but the metadata takes ""
    EXPECT_EQ(arg.text, "");
  }
}

TEST(HostConnection, SendsMetadata) {
  FakeHost fake(Answer(fx::Gob("set_plugin_metadata_answer")));
  Connection conn(fake.port());
  PluginMetadata md;
  md.Name = "Corvane-Orbalog";
  md.Version = {3, 1, 0};
  md.MinCliVersion = {0, 0, 0};
  // Two-byte UTF-8 and 20000 more bytes: the text must arrive unchanged in a message whose length
  // is far beyond gob's one-byte form (up to 127).
  const std::string usage = "cf ob [global options] command \xc3\xa9\n" + std::string(20000, 'x');
  md.Commands.push_back({"ob", "", "Corvane Orbalog plug-in.", usage});

  auto accepted = conn.SetPluginMetadata(md);
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_TRUE(*accepted);
  EXPECT_EQ(fake.methods(), std::vector<std::string>{"CliRpcCmd.SetPluginMetadata"});

  const gob::Value got = fake.last_arg();
  ASSERT_NE(got.Member("Name"), nullptr);
  EXPECT_EQ(got.Member("Name")->text, "Corvane-Orbalog");
  EXPECT_EQ(got.Member("Version")->Member("Major")->i, 3);
  EXPECT_EQ(got.Member("Version")->Member("Minor")->i, 1);
  ASSERT_EQ(got.Member("Commands")->items.size(), 1u);
  const gob::Value& ob = got.Member("Commands")->items[0];
  EXPECT_EQ(ob.Member("Name")->text, "ob");
  // Gob leaves out fields with a zero value, so the empty alias is absent rather than an empty
  // text.
  EXPECT_EQ(ob.Member("Alias"), nullptr);
  EXPECT_EQ(ob.Member("HelpText")->text, "Corvane Orbalog plug-in.");
  EXPECT_EQ(ob.Member("UsageDetails")->Member("Usage")->text, usage);
}

TEST(HostConnection, PingAndDialErrors) {
  {
    FakeHost fake([](int) {});
    Connection conn(fake.port());
    EXPECT_TRUE(conn.Ping());
    EXPECT_TRUE(fake.methods().empty());  // a bare connect, no call
  }

  const std::string port = ClosedPort();
  Connection conn(port);
  const auto start = std::chrono::steady_clock::now();
  auto ping = conn.Ping();
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(ping);
  EXPECT_EQ(ping.error(), "dial tcp 127.0.0.1:" + port + ": connect: connection refused");
  // Five attempts have four pauses between them: 4 x 200 ms = 800 ms.
  EXPECT_GE(took, 800ms);  // five attempts, 200 ms apart
  EXPECT_LT(took, 3s);

  // Operations dial once, without retrying.
  auto token = conn.AccessToken();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error(), "dial tcp 127.0.0.1:" + port + ": connect: connection refused");

  // 65536 is one above the largest port, and "12 " would pass a parser that stops at the first
  // character that is no digit. The message has no "connect:" part, unlike a refused dial.
  for (const char* bad : {"", "http", "65536", "-1", "12 "}) {
    SCOPED_TRACE(bad);
    auto r = Connection(bad, 1s).ApiEndpoint();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::string("dial tcp: address 127.0.0.1:") + bad + ": invalid port");
  }
}

}  // namespace
}  // namespace ob::host
