// The administrator handlers (register, token, trail) against a fake
// service. They name their upstream service by OB_SERVICE_NAME, a user
// setting read from the environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "tests/fake_service.h"

namespace ob {
std::vector<Command> register_commands();
std::vector<Command> token_commands();
std::vector<Command> trail_v3_commands();

namespace {

using namespace ob::fake;

const Headers kService = {{"X-Auth-Service", "svc-a"}};
const std::string kNoService = "CommandError: You must provide an Upstream Service name via env[OB_SERVICE_NAME]";

class AdminHandlerTest : public HandlerTest {
 protected:
  void SetUp() override {
    setenv("OB_SERVICE_NAME", "svc-a", 1);
    char name[] = "/tmp/ob-admin-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    file_ = dir_ + "/events";
    std::ofstream(file_) << "{\"events\": []}";
  }
  void TearDown() override {
    unsetenv("OB_SERVICE_NAME");
    std::remove(file_.c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_;
  std::string file_;
};

TEST_F(AdminHandlerTest, Register) {
  const std::string url = "https://orbalog.test/v3/registration";
  const std::string sent = "{\"events\": []}";
  RunHandlerCases(register_commands(), {
      {"registered: the answer indented", "register", {{"file", file_}}, "", {Answer(R"({"id":"r-1"})")}, "POST",
       url, sent, "Success\n{\n  \"id\": \"r-1\"\n}\n", "", kService},
      {"no file flag", "register", {}, "", {}, "", "", "", "",
       "CommandError: You must provide service registration file."},
      {"unreadable file", "register", {{"file", dir_ + "/none"}}, "", {}, "", "", "", "",
       "Parsing your registration file (" + dir_ + "/none) error"},
      {"another status", "register", {{"file", file_}}, "", {Answer("taken", 409)}, "POST", url, sent, "",
       "Failed: Conflict", kService},
      {"answer cut short", "register", {{"file", file_}}, "", {FakeAnswer{.pieces = {"{"}, .read_error = "reset"}},
       "POST", url, sent, "", "Post " + url + ": reset", kService},
  });
  unsetenv("OB_SERVICE_NAME");
  RunHandlerCases(register_commands(), {{"no service name", "register", {{"file", file_}}, "", {}, "", "", "", "",
                                         kNoService}});
}

TEST_F(AdminHandlerTest, Token) {
  const std::string url = "https://orbalog.test/v3/tokens";
  const std::string two_rows =
      "+----+-------+\n"
      "| Id | Value |\n"
      "+----+-------+\n"
      "| t1 | v1    |\n"
      "|    |       |\n"
      "+----+-------+\n";
  RunHandlerCases(token_commands(), {
      // Only 201 means the token was created.
      {"create", "token create", {}, "", {Answer(R"({"token":{"id":"t1","value":"v1"}})", 201)}, "POST", url,
       "<none>", "+-------+-------+\n| Name  | Value |\n+-------+-------+\n| id    | t1    |\n| value | v1    |\n"
                 "+-------+-------+\n",
       "", kService},
      {"create answered 200", "token create", {}, "", {Answer("{}", 200)}, "POST", url, "<none>", "", "Failed: OK",
       kService},
      {"create cut short", "token create", {}, "", {FakeAnswer{.status = 201, .pieces = {"{"}, .read_error = "reset"}},
       "POST", url, "<none>", "", "Post " + url + ": reset", kService},
      {"list", "token list", {}, "", {Answer(R"({"tokens":[{"id":"t1","value":"v1"},"odd"]})")}, "GET", url,
       "<none>", two_rows, "", kService},
      {"list refused", "token list", {}, "", {Answer("", 401)}, "GET", url, "<none>", "", "Failed: Unauthorized",
       kService},
      {"list cut short", "token list", {}, "", {FakeAnswer{.pieces = {R"({"tokens":[{"id":"t1"},)"}, .read_error = "reset"}},
       "GET", url, "<none>", "", "Get " + url + ": reset", kService},
      {"delete", "token delete", {}, "", {Answer("")}, "DELETE", url + "/t1", "<none>", "Deleted successfully\n",
       "", kService, {"t1"}},
      {"delete without ID", "token delete", {}, "", {}, "", "", "", "", "CommandError: You must specify token Id."},
      {"delete refused", "token delete", {}, "", {Answer("", 404)}, "DELETE", url + "/t1", "<none>", "",
       "Failed: Not Found", kService, {"t1"}},
      {"not sent", "token delete", {}, "", {Refused("Delete " + url + "/t1")}, "DELETE", url + "/t1", "<none>", "",
       "Delete " + url + "/t1: connection refused", kService, {"t1"}},
  });
  unsetenv("OB_SERVICE_NAME");
  for (const char* command : {"token create", "token list", "token delete"}) {
    RunHandlerCases(token_commands(), {{command, command, {}, "", {}, "", "", "", "", kNoService, {}, {"t1"}}});
  }
}

TEST_F(AdminHandlerTest, TrailSend) {
  const std::string sent = "{\"events\": []}";
  const std::string cadf = "https://orbalog.test/v3/trail";
  const std::string kong = "https://orbalog.test/v3/kongtrail";
  RunHandlerCases(trail_v3_commands(), {
      // Both resources answer 201 when the events were taken.
      {"cadf", "trail", {{"type", "cadf"}, {"file", file_}}, "", {Answer("", 201)}, "POST", cadf, sent, "Success\n",
       "", kService},
      {"kong, any case", "trail", {{"type", "KoNg"}, {"file", file_}}, "", {Answer("", 201)}, "POST", kong, sent,
       "Success\n", "", kService},
      {"no type", "trail", {{"file", file_}}, "", {}, "", "", "", "", "CommandError: You must provide events format."},
      {"unknown type", "trail", {{"type", "json"}, {"file", file_}}, "", {}, "", "", "", "",
       "CommandError: Wrong events format, you must specify cadf or kong format."},
      {"no file flag", "trail", {{"type", "cadf"}}, "", {}, "", "", "", "",
       "CommandError: You must provide service events file."},
      {"unreadable file", "trail", {{"type", "cadf"}, {"file", dir_}}, "", {}, "", "", "", "",
       "Parsing your log events file (" + dir_ + ") error"},
      {"answered 200", "trail", {{"type", "cadf"}, {"file", file_}}, "", {Answer("")}, "POST", cadf, sent, "",
       "Failed: OK", kService},
      {"not sent", "trail", {{"type", "cadf"}, {"file", file_}}, "", {Refused("Post " + cadf)}, "POST", cadf, sent,
       "", "Post " + cadf + ": connection refused", kService},
  });
  unsetenv("OB_SERVICE_NAME");
  RunHandlerCases(trail_v3_commands(), {{"no service name", "trail", {{"type", "cadf"}, {"file", file_}}, "", {}, "",
                                         "", "", "", kNoService}});
}

}  // namespace
}  // namespace ob
