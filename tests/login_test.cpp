// The login check: the host's answers, in the order it asks, become the
// session handlers get, or the message that stops the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "platform/env.h"
#include "shell/host/host.h"
#include "shell/login.h"
#include "tests/gob_fixtures.h"

namespace ob {
namespace {

namespace fx = fixtures;

// Each call's link answers with the next of `answers`; a call beyond them is
// refused as a dial would be.
class ScriptedLink final : public host::Link {
 public:
  explicit ScriptedLink(std::string answer) : answer_(std::move(answer)) {}
  std::expected<void, std::string> SendAll(std::string_view) override { return {}; }
  std::expected<std::size_t, std::string> ReadSome(char* buf, std::size_t n) override {
    const std::size_t k = std::min(n, answer_.size() - at_);
    std::memcpy(buf, answer_.data() + at_, k);
    at_ += k;
    return k;
  }
  bool read_failed() const override { return false; }

 private:
  std::string answer_;
  std::size_t at_ = 0;
};

host::Connection Scripted(std::deque<std::string> answers) {
  auto queue = std::make_shared<std::deque<std::string>>(std::move(answers));
  return host::Connection("1", std::chrono::seconds(5),
                          [queue](std::string_view, host::Deadline)
                              -> std::expected<std::unique_ptr<host::Link>, std::string> {
                            if (queue->empty()) return std::unexpected("dial tcp 127.0.0.1:1: connect: connection refused");
                            auto link = std::make_unique<ScriptedLink>(std::move(queue->front()));
                            queue->pop_front();
                            return link;
                          });
}

TEST(LoginCheck, AnswersBecomeTheSessionOrTheMessage) {
  const std::string api = fx::Gob("api_endpoint_answer");
  const std::string yes = fx::Gob("is_logged_in_answer");
  const std::string org = fx::Gob("get_current_org_answer");
  const std::string space = fx::Gob("get_current_space_answer");
  struct Case {
    const char* name;
    std::deque<std::string> answers;
    std::string want_error;  // empty: the session below
  };
  // A string answer serves as the token: the check takes any text the host gives.
  const Case cases[] = {
      {"logged in and targeted", {api, yes, org, space, api}, ""},
      {"host unreachable", {}, "Cannot continue. Is your API endpoint set?"},
      {"logged-in answer of another type", {api, api}, "Not logged in. Use 'cf login' to log in."},
      {"no org answer", {api, yes}, "No org targeted, use 'cf target -o ORG'"},
      {"no space targeted", {api, yes, org, fx::Gob("no_space_answer")},
       "No space targeted, use 'cf target -s SPACE'"},
      {"token refused", {api, yes, org, space, fx::Gob("access_token_error_answer")}, "Err: token expired"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsetenv("OB_TOKEN");
    host::Connection conn = Scripted(c.answers);
    auto session = checkLogin(conn);
    if (!c.want_error.empty()) {
      ASSERT_FALSE(session);
      EXPECT_EQ(session.error(), c.want_error);
      EXPECT_EQ(platform::EnvValue("OB_TOKEN"), "");
      continue;
    }
    ASSERT_TRUE(session) << session.error();
    EXPECT_EQ(session->endpoint, "https://orbalog.eu-de.corvane.example");  // row 4 of the table
    EXPECT_EQ(session->org, "org-guid-1");
    EXPECT_EQ(session->space, "space-guid-1");
    EXPECT_EQ(session->token, "https://api.eu-de.corvane.example");
    // Kept in the environment as well, for what reads it there.
    EXPECT_EQ(platform::EnvValue("OB_ENDPOINT"), "https://orbalog.eu-de.corvane.example");
    EXPECT_EQ(platform::EnvValue("OB_SPACE"), "space-guid-1");
    EXPECT_EQ(platform::EnvValue("OB_ORG"), "org-guid-1");
    EXPECT_EQ(platform::EnvValue("OB_TOKEN"), "https://api.eu-de.corvane.example");
  }
}

}  // namespace
}  // namespace ob
