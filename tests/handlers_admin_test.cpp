// The administrator handlers (register, token, trail) against a fake
// service. They name their upstream service by OB_SERVICE_NAME, which the
// session carries.
#include <gtest/gtest.h>

#include "tests/fake_service.h"

namespace ob {
// Runs the administrator commands through tables of cases, where a case gives a command line, the
// scripted answers and the outcome to expect. A test hands one of these command lists to
// RunHandlerCases with in-memory files and kAdminSession, whose service name must come out again
// as the header in kServiceHeader. A second run leaves the session argument out and expects
// kNoService, so both sides of the service-name rule are covered. Cases that fail on their input
// script no answer and name no request.
std::vector<Command> register_commands();
std::vector<Command> token_commands();
std::vector<Command> trail_v3_commands();

namespace {

using namespace ob::fake;
using enum FailureKind;

// The value must equal the service_name set in kAdminSession: change one without the other and the
// expected requests no longer match.
const Headers kServiceHeader = {{"X-Auth-Service", "svc-a"}};
const std::string kNoService = "CommandError: You must provide an Upstream Service name via env[OB_SERVICE_NAME]";

// Calling the lambda at once lets the constant stay const although one member is set after the
// copy. Everything but the service name is as in kSession.
const Session kAdminSession = [] {
  Session s = kSession;
  s.service_name = "svc-a";
  return s;
}();

class AdminHandlerTest : public HandlerTest {
 protected:
  // Must stay declared before files_, whose initializer uses it: members are initialized in
  // declaration order.
  const std::string file_ = "events";
  // "folder" exists but cannot be read as a file, which gives TrailSend an unreadable path that
  // differs from Register's absent "none".
  const MemoryFiles files_ = MemoryFiles().Put(file_, "{\"events\": []}").PutFolder("folder");
};

TEST_F(AdminHandlerTest, Register) {
  const std::string url = "https://orbalog.test/v3/registration";
  // The body must be the file's content unchanged, so this text has to match what files_ stores
  // under file_.
  const std::string sent = "{\"events\": []}";
  // Failures at a refused status take their text from the status, not the body: 409 with the body
  // "taken" gives "Failed: Conflict". An answer that breaks off while it is read counts as a
  // network failure, and its text is built like that of a request that could not be sent.
  RunHandlerCases(register_commands(), {
      {.name = "registered: the answer indented", .command = "register", .flags = {{"file", file_}},
       .answers = {Answer(R"({"id":"r-1"})")}, .method = "POST", .url = url, .body = sent, .headers = kServiceHeader,
       .out = "Success\n{\n  \"id\": \"r-1\"\n}\n"},
      {.name = "no file flag", .command = "register",
       .kind = kInput, .failure = "CommandError: You must provide service registration file."},
      {.name = "unreadable file", .command = "register", .flags = {{"file", "none"}},
       .kind = kNotFound, .failure = "Parsing your registration file (none) error"},
      {.name = "another status", .command = "register", .flags = {{"file", file_}}, .answers = {Answer("taken", 409)},
       .method = "POST", .url = url, .body = sent, .headers = kServiceHeader, .kind = kService, .failure = "Failed: Conflict"},
      {.name = "answer cut short", .command = "register", .flags = {{"file", file_}},
       .answers = {FakeAnswer{.pieces = {"{"}, .read_error = "reset"}}, .method = "POST", .url = url, .body = sent,
       .headers = kServiceHeader, .kind = kNetwork, .failure = "Post " + url + ": reset"},
  }, files_, kAdminSession);
  // The file flag is valid here, which leaves the missing service name as the reason to fail.
  RunHandlerCases(register_commands(), {
      {.name = "no service name", .command = "register", .flags = {{"file", file_}}, .kind = kInput, .failure = kNoService},
  }, files_);
}

TEST_F(AdminHandlerTest, Token) {
  const std::string url = "https://orbalog.test/v3/tokens";
  // The second row is blank because the list answer holds the plain string "odd" after the token:
  // an entry that is not an object still takes up a row.
  const std::string two_rows =
      "+----+-------+\n"
      "| Id | Value |\n"
      "+----+-------+\n"
      "| t1 | v1    |\n"
      "|    |       |\n"
      "+----+-------+\n";
  // Create prints one row per member of the token, list one row per token. A 200 fails create with
  // "Failed: OK", while list and delete succeed on it. In "list cut short" one whole token has
  // arrived before the error, yet the outcome is the network failure and not a table with that
  // token.
  RunHandlerCases(token_commands(), {
      // Only 201 means the token was created.
      {.name = "create", .command = "token create", .answers = {Answer(R"({"token":{"id":"t1","value":"v1"}})", 201)},
       .method = "POST", .url = url, .headers = kServiceHeader,
       .out =
           "+-------+-------+\n| Name  | Value |\n+-------+-------+\n| id    | t1    |\n| value | v1    |\n"
           "+-------+-------+\n"},
      {.name = "create answered 200", .command = "token create", .answers = {Answer("{}", 200)}, .method = "POST",
       .url = url, .headers = kServiceHeader, .kind = kService, .failure = "Failed: OK"},
      {.name = "create cut short", .command = "token create",
       .answers = {FakeAnswer{.status = 201, .pieces = {"{"}, .read_error = "reset"}}, .method = "POST", .url = url,
       .headers = kServiceHeader, .kind = kNetwork, .failure = "Post " + url + ": reset"},
      {.name = "list", .command = "token list", .answers = {Answer(R"({"tokens":[{"id":"t1","value":"v1"},"odd"]})")},
       .method = "GET", .url = url, .headers = kServiceHeader, .out = two_rows},
      {.name = "list refused", .command = "token list", .answers = {Answer("", 401)}, .method = "GET", .url = url,
       .headers = kServiceHeader, .kind = kService, .failure = "Failed: Unauthorized"},
      {.name = "list cut short", .command = "token list",
       .answers = {FakeAnswer{.pieces = {R"({"tokens":[{"id":"t1"},)"}, .read_error = "reset"}}, .method = "GET",
       .url = url, .headers = kServiceHeader, .kind = kNetwork, .failure = "Get " + url + ": reset"},
      {.name = "delete", .command = "token delete", .args = {"t1"}, .answers = {Answer("")}, .method = "DELETE",
       .url = url + "/t1", .headers = kServiceHeader, .out = "Deleted successfully\n"},
      {.name = "delete without ID", .command = "token delete", .kind = kInput, .failure = "CommandError: You must specify token Id."},
      {.name = "delete refused", .command = "token delete", .args = {"t1"}, .answers = {Answer("", 404)},
       .method = "DELETE", .url = url + "/t1", .headers = kServiceHeader, .kind = kService, .failure = "Failed: Not Found"},
      {.name = "not sent", .command = "token delete", .args = {"t1"}, .answers = {Refused("Delete " + url + "/t1")},
       .method = "DELETE", .url = url + "/t1", .headers = kServiceHeader,
       .kind = kNetwork, .failure = "Delete " + url + "/t1: connection refused"},
  }, files_, kAdminSession);
  // All three commands get the argument "t1", though delete is the one that needs it: without it,
  // delete could fail for want of an ID instead of the service name.
  for (const char* command : {"token create", "token list", "token delete"}) {
    RunHandlerCases(token_commands(), {
        {.name = command, .command = command, .args = {"t1"}, .kind = kInput, .failure = kNoService},
    }, files_);
  }
}

TEST_F(AdminHandlerTest, TrailSend) {
  const std::string sent = "{\"events\": []}";
  // The type flag picks between these two resources, and its letter case does not matter: "KoNg"
  // goes to the second.
  const std::string cadf = "https://orbalog.test/v3/trail";
  const std::string kong = "https://orbalog.test/v3/kongtrail";
  // A folder given as the file is an input failure (kInput), unlike the absent file in Register,
  // which is kNotFound. As with token create, a 200 is a failure here, reported as "Failed: OK".
  RunHandlerCases(trail_v3_commands(), {
      // Both resources answer 201 when the events were taken.
      {.name = "cadf", .command = "trail", .flags = {{"type", "cadf"}, {"file", file_}}, .answers = {Answer("", 201)},
       .method = "POST", .url = cadf, .body = sent, .headers = kServiceHeader, .out = "Success\n"},
      {.name = "kong, any case", .command = "trail", .flags = {{"type", "KoNg"}, {"file", file_}},
       .answers = {Answer("", 201)}, .method = "POST", .url = kong, .body = sent, .headers = kServiceHeader,
       .out = "Success\n"},
      {.name = "no type", .command = "trail", .flags = {{"file", file_}},
       .kind = kInput, .failure = "CommandError: You must provide events format."},
      {.name = "unknown type", .command = "trail", .flags = {{"type", "json"}, {"file", file_}},
       .kind = kInput, .failure = "CommandError: Wrong events format, you must specify cadf or kong format."},
      {.name = "no file flag", .command = "trail", .flags = {{"type", "cadf"}},
       .kind = kInput, .failure = "CommandError: You must provide service events file."},
      {.name = "unreadable file", .command = "trail", .flags = {{"type", "cadf"}, {"file", "folder"}},
       .kind = kInput, .failure = "Parsing your log events file (folder) error"},
      {.name = "answered 200", .command = "trail", .flags = {{"type", "cadf"}, {"file", file_}},
       .answers = {Answer("")}, .method = "POST", .url = cadf, .body = sent, .headers = kServiceHeader,
       .kind = kService, .failure = "Failed: OK"},
      {.name = "not sent", .command = "trail", .flags = {{"type", "cadf"}, {"file", file_}},
       .answers = {Refused("Post " + cadf)}, .method = "POST", .url = cadf, .body = sent, .headers = kServiceHeader,
       .kind = kNetwork, .failure = "Post " + cadf + ": connection refused"},
  }, files_, kAdminSession);
  // Type and file are both valid, so neither of their own messages can take the place of
  // kNoService.
  RunHandlerCases(trail_v3_commands(), {
      {.name = "no service name", .command = "trail", .flags = {{"type", "cadf"}, {"file", file_}},
       .kind = kInput, .failure = kNoService},
  }, files_);
}

}  // namespace
}  // namespace ob
