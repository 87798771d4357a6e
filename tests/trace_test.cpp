// The request trace: a failing handler's exchange as the user sees it, with
// every secret hidden, and the bodies it shows or only counts.
#include "client/trace.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/fake_service.h"

namespace ob {
std::vector<Command> session_commands();
std::vector<Command> events_commands();

namespace {

using namespace ob::fake;

constexpr const char* kAdminToken = "3f9c2a7e5b1d8c4f6a0e2b9d7c5a3f1e8b6d4c2a";

class TraceTest : public HandlerTest {
 protected:
  std::shared_ptr<const Trace> MakeTrace() {
    std::vector<std::string> secrets = ProxySecrets("http://proxy-user:pr%6Fxy-pw@127.0.0.1:3128");
    secrets.insert(secrets.end(), {kSession.token, "secret-token", kAdminToken});
    return std::make_shared<const Trace>([this](std::string_view text) { trace_ << text; }, secrets,
                                         [] { return std::string("2026-12-18T10:00:00Z"); });
  }
  std::ostringstream trace_;
};

TEST_F(TraceTest, AFailingRequestWithEverySecretHidden) {
  FakeService service;
  // The service echoes what it was sent, secrets included: the trace hides
  // them wherever they stand.
  service.Queue(Answer(R"({"message": "bad range", "token": "bearer secret-token", "admin": ")" +
                           std::string(kAdminToken) + R"(", "proxy": "proxy-pw"})",
                       400, {{"Content-Type", "application/json"}, {"X-Request-Id", "r-7"}}));
  HandlerRun run(*FindCommand(session_commands(), "session create"), service);
  run.Flag("start", "2026-12-01").Flag("end", "2026-12-02");
  run.context().send = Traced(service.Send(), MakeTrace());
  EXPECT_EQ(FailureText(run.Run()), "Failed: Bad Request");
  EXPECT_EQ(trace_.str(),
            "REQUEST: [2026-12-18T10:00:00Z]\n"
            "POST /v3/sessions HTTP/1.1\n"
            "Host: orbalog.test\n"
            "Connection: Close\n"
            "Content-Type: application/json\n"
            "X-Auth-Token: [PRIVATE DATA HIDDEN]\n"
            "X-Auth-Project-Id: space-guid-1\n"
            "Accept-Encoding: deflate, gzip\n"
            "Content-Length: 64\n"
            "\n"
            R"({"AtAccountLevel":false,"end":"2026-12-02","start":"2026-12-01"})" "\n"
            "\n"
            "RESPONSE: [2026-12-18T10:00:00Z]\n"
            "HTTP/1.1 400 Bad Request\n"
            "Content-Type: application/json\n"
            "X-Request-Id: r-7\n"
            "\n"
            R"({"message": "bad range", "token": "[PRIVATE DATA HIDDEN]", "admin": "[PRIVATE DATA HIDDEN]", )"
            R"("proxy": "[PRIVATE DATA HIDDEN]"})" "\n"
            "\n");
  for (const char* secret : {"secret-token", kAdminToken, "proxy-pw", "pr%6Fxy-pw"}) {
    EXPECT_EQ(trace_.str().find(secret), std::string::npos) << secret;
  }
}

TEST_F(TraceTest, BodiesShownUpToTheirLimitAndDataOnlyCounted) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool user_data;
    std::string body;  // the body section of the response block
  };
  const std::string big(kTracedBodyBytes, 'x');
  const Case kCases[] = {
      {"a JSON answer, in pieces", {R"({"a":)", "1}"}, false, R"({"a":1})"},
      {"beyond the limit: the rest counted", {big, "yz"}, false, big + "\n[2 further bytes not shown]"},
      {"the user's data: only its length", {"[1,", "2]"}, true, "[5 further bytes not shown]"},
      {"an empty body", {}, false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    trace_.str("");
    FakeService service;
    service.Queue(FakeAnswer{.pieces = c.pieces});
    SendRequest send = Traced(service.Send(), MakeTrace());
    Request req{"GET", "https://orbalog.test/v3/x?y=1", std::nullopt, {}, "t", "s"};
    req.user_data = c.user_data;
    req.compress = false;
    auto resp = send(std::move(req));
    ASSERT_TRUE(resp);
    std::string all, piece;
    while (true) {
      auto more = (*resp)->Read(piece);
      ASSERT_TRUE(more);
      if (!*more) break;
      all += piece;
    }
    std::string joined;
    for (const std::string& p : c.pieces) joined += p;
    EXPECT_EQ(all, joined);  // the handler reads the body unchanged
    const std::string text = trace_.str();
    EXPECT_TRUE(text.starts_with("REQUEST: [2026-12-18T10:00:00Z]\nGET /v3/x?y=1 HTTP/1.1\n")) << text;
    EXPECT_TRUE(text.ends_with("HTTP/1.1 200 OK\n\n" + c.body + "\n\n")) << text;
  }
}

// A failure's body is read ahead for the trace and still reaches the
// handler whole; a request that fails before an answer shows its error.
TEST_F(TraceTest, FailuresReadAheadAndRequestErrors) {
  FakeService service;
  service.Queue(FakeAnswer{.status = 502, .pieces = {"bad ", "gateway"}});
  service.Queue(Refused("Get https://orbalog.test/v3/x"));
  SendRequest send = Traced(service.Send(), MakeTrace());
  auto resp = send(Request{"GET", "https://orbalog.test/v3/x", std::nullopt, {}, "t", "s"});
  ASSERT_TRUE(resp);
  EXPECT_TRUE(trace_.str().ends_with("HTTP/1.1 502 Bad Gateway\n\nbad gateway\n\n")) << trace_.str();
  auto body = ReadBody(**resp);
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "bad gateway");
  trace_.str("");
  auto refused = send(Request{"GET", "https://orbalog.test/v3/x", std::nullopt, {}, "t", "s"});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(trace_.str().ends_with("RESPONSE: [2026-12-18T10:00:00Z]\nGet https://orbalog.test/v3/x: connection refused\n\n"))
      << trace_.str();
}

TEST(ProxySecrets, ThePasswordAsWrittenAndDecoded) {
  struct Case {
    const char* proxy;
    std::vector<std::string> want;
  };
  const Case kCases[] = {
      {"http://user:pw@host:3128", {"pw"}},
      {"user:p%40ss@host", {"p%40ss", "p@ss"}},
      {"http://user@host:3128", {}},
      {"http://host:3128", {}},
      {"", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.proxy);
    EXPECT_EQ(ProxySecrets(c.proxy), c.want);
  }
}

}  // namespace
}  // namespace ob
