// The session handlers (create, delete, list, show) against a fake service.
#include <gtest/gtest.h>

#include "tests/fake_service.h"

namespace ob {
// Declared by hand rather than through a header, and outside the unnamed namespace: inside it, the
// declaration would name a different function with internal linkage and the test would not link.
std::vector<Command> session_commands();

namespace {

using namespace ob::fake;
using enum FailureKind;

// Create and list use this address as it stands; delete and show append "/" and the session ID.
const std::string kSessions = "https://orbalog.test/v3/sessions";

TEST_F(HandlerTest, SessionCreate) {
  // Shared by the cases that must get past the checks on start and end, so that each reaches the
  // service and differs only in the answer.
  const std::vector<std::pair<std::string, std::string>> range = {{"start", "2026-12-01"}, {"end", "2026-12-02"}};
  // AtAccountLevel is expected even though the cases using this body do not type the flag: left
  // out, it is sent as false, not omitted.
  const std::string body = R"({"AtAccountLevel":false,"end":"2026-12-02","start":"2026-12-01"})";
  // One row for each top-level key of the answer. A column is as wide as its longest cell plus a
  // space on either side, so "Value" gives 7 dashes.
  const std::string table =
      "+------+-------+\n"
      "| Name | Value |\n"
      "+------+-------+\n"
      "| id   | s-1   |\n"
      "| size | 2     |\n"
      "+------+-------+\n";
  // The "end emptied" case types no start and still expects the complaint about end, so an untyped
  // start must not count as empty; only a typed empty value does. An answer of "{}" is a success
  // that prints a table without rows, while one cut after its first key prints nothing and fails.
  RunHandlerCases(session_commands(), {
      {.name = "created", .command = "session create", .flags = range,
       .answers = {Answer(R"({"id":"s-1","size":2})")}, .method = "POST", .url = kSessions, .body = body,
       .out = table},
      {.name = "at account level", .command = "session create",
       .flags = {{"start", "a"}, {"end", "b"}, {"at-account-level", "true"}}, .answers = {Answer("{}")},
       .method = "POST", .url = kSessions, .body = R"({"AtAccountLevel":true,"end":"b","start":"a"})",
       .out = "+------+-------+\n| Name | Value |\n+------+-------+\n+------+-------+\n"},
      {.name = "start emptied", .command = "session create", .flags = {{"start", ""}},
       .kind = kInput, .failure = "CommandError: You must specify start time."},
      {.name = "end emptied", .command = "session create", .flags = {{"end", ""}},
       .kind = kInput, .failure = "CommandError: You must specify end time."},
      {.name = "another status", .command = "session create", .flags = range, .answers = {Answer("{}", 409)},
       .method = "POST", .url = kSessions, .body = body, .kind = kService, .failure = "Failed: Conflict"},
      {.name = "not sent", .command = "session create", .flags = range, .answers = {Refused("Post " + kSessions)},
       .method = "POST", .url = kSessions, .body = body, .kind = kNetwork, .failure = "Post " + kSessions + ": connection refused"},
      {.name = "answer cut short", .command = "session create", .flags = range,
       .answers = {FakeAnswer{.pieces = {R"({"id":"s-1",)"}, .read_error = "unexpected EOF"}}, .method = "POST",
       .url = kSessions, .body = body, .kind = kNetwork, .failure = "Post " + kSessions + ": unexpected EOF"},
  });
}

TEST_F(HandlerTest, SessionDelete) {
  // The question goes to standard output before the request, so it is also expected in the cases
  // where the service refuses or cannot be reached.
  const std::string ask = "Are you sure to delete session with ID s-1 ? [y/N] ";
  const std::string url = kSessions + "/s-1";
  // The "no ID" case supplies a "y" but expects no question in the output: the ID is checked
  // before the user is asked. Both "Y" and "y" confirm; "no" ends the command successfully with no
  // request described.
  RunHandlerCases(session_commands(), {
      {.name = "confirmed", .command = "session delete", .args = {"s-1"}, .input = "Y\n", .answers = {Answer("")},
       .method = "DELETE", .url = url, .out = ask + "The session with ID s-1 has been deleted successfully.\n"},
      {.name = "declined", .command = "session delete", .args = {"s-1"}, .input = "no\n",
       .out = ask + "Session deleting cancelled.\n"},
      {.name = "no ID", .command = "session delete", .input = "y\n",
       .kind = kInput, .failure = "CommandError: You must specify session ID."},
      {.name = "unknown session", .command = "session delete", .args = {"s-1"}, .input = "y\n",
       .answers = {Answer("not found", 404)}, .method = "DELETE", .url = url, .out = ask,
       .kind = kService, .failure = "Failed: Not Found"},
      {.name = "not sent", .command = "session delete", .args = {"s-1"}, .input = "y\n",
       .answers = {Refused("Delete " + url)}, .method = "DELETE", .url = url, .out = ask,
       .kind = kNetwork, .failure = "Delete " + url + ": connection refused"},
  });
}

TEST_F(HandlerTest, SessionList) {
  // The second session lacks four of the shown fields and has one that is not shown. The table
  // must leave the missing cells blank and ignore the extra key.
  const std::string answer =
      R"({"SessionStatus":[{"id":"s-1","space":"sp","username":"ann","create-time":"t1","access-time":"t2"},)"
      R"({"id":"s-2","extra":1}]})";
  const std::string table =
      "+-----+-------+----------+-------------+-------------+\n"
      "| Id  | Space | Username | Create-time | Access-time |\n"
      "+-----+-------+----------+-------------+-------------+\n"
      "| s-1 | sp    | ann      | t1          | t2          |\n"
      "| s-2 |       |          |             |             |\n"
      "+-----+-------+----------+-------------+-------------+\n";
  // With no rows the headings alone set the widths, so the Id column shrinks from 5 dashes to 4.
  const std::string empty =
      "+----+-------+----------+-------------+-------------+\n"
      "| Id | Space | Username | Create-time | Access-time |\n"
      "+----+-------+----------+-------------+-------------+\n"
      "+----+-------+----------+-------------+-------------+\n";
  // The body "[1,2]" is an array without a SessionStatus key, and it gives the empty table and
  // success. The cut answer keeps 100 characters: the whole first session, its comma and the
  // opening brace of the second. A complete row has therefore arrived, and still no table may be
  // printed.
  RunHandlerCases(session_commands(), {
      {.name = "two sessions", .command = "session list", .answers = {Answer(answer)}, .method = "GET",
       .url = kSessions, .out = table},
      {.name = "not JSON", .command = "session list", .answers = {Answer("[1,2]")}, .method = "GET", .url = kSessions,
       .out = empty},
      {.name = "another status", .command = "session list", .answers = {Answer("", 401)}, .method = "GET",
       .url = kSessions, .kind = kService, .failure = "Failed: Unauthorized"},
      // A cut list is a failure, not the rows that arrived.
      {.name = "answer cut short", .command = "session list",
       .answers = {FakeAnswer{.pieces = {answer.substr(0, 100)}, .read_error = "unexpected EOF"}}, .method = "GET",
       .url = kSessions, .kind = kNetwork, .failure = "Get " + kSessions + ": unexpected EOF"},
  });
}

TEST_F(HandlerTest, SessionShow) {
  const std::string url = kSessions + "/s-1";
  // A nested object is shown as compact JSON text in its cell: {"start":"a"} is 13 characters,
  // hence 15 dashes. The missing ID is reported before any request, as in delete.
  RunHandlerCases(session_commands(), {
      {.name = "one session", .command = "session show", .args = {"s-1"},
       .answers = {Answer(R"({"id":"s-1","range":{"start":"a"}})")}, .method = "GET", .url = url,
       .out =
           "+-------+---------------+\n"
           "| Name  | Value         |\n"
           "+-------+---------------+\n"
           "| id    | s-1           |\n"
           "| range | {\"start\":\"a\"} |\n"
           "+-------+---------------+\n"},
      {.name = "no ID", .command = "session show", .kind = kInput, .failure = "CommandError: You must specify session ID."},
      {.name = "another status", .command = "session show", .args = {"s-1"}, .answers = {Answer("", 404)},
       .method = "GET", .url = url, .kind = kService, .failure = "Failed: Not Found"},
      {.name = "answer cut short", .command = "session show", .args = {"s-1"},
       .answers = {FakeAnswer{.pieces = {"{\"id\":"}, .read_error = "reset"}}, .method = "GET", .url = url,
       .kind = kNetwork, .failure = "Get " + url + ": reset"},
  });
}

}  // namespace
}  // namespace ob
