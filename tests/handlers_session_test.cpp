// The session handlers (create, delete, list, show) against a fake service.
#include <gtest/gtest.h>

#include "tests/fake_service.h"

namespace ob {
std::vector<Command> session_commands();

namespace {

using namespace ob::fake;

const std::string kSessions = "https://orbalog.test/v3/sessions";

TEST_F(HandlerTest, SessionCreate) {
  const std::vector<std::pair<std::string, std::string>> range = {{"start", "2026-12-01"}, {"end", "2026-12-02"}};
  const std::string body = R"({"AtAccountLevel":false,"end":"2026-12-02","start":"2026-12-01"})";
  const std::string table =
      "+------+-------+\n"
      "| Name | Value |\n"
      "+------+-------+\n"
      "| id   | s-1   |\n"
      "| size | 2     |\n"
      "+------+-------+\n";
  RunHandlerCases(session_commands(), {
      {"created", "session create", range, "", {Answer(R"({"id":"s-1","size":2})")}, "POST", kSessions, body,
       table, ""},
      {"at account level", "session create", {{"start", "a"}, {"end", "b"}, {"at-account-level", "true"}}, "",
       {Answer("{}")}, "POST", kSessions, R"({"AtAccountLevel":true,"end":"b","start":"a"})",
       "+------+-------+\n| Name | Value |\n+------+-------+\n+------+-------+\n", ""},
      {"start emptied", "session create", {{"start", ""}}, "", {}, "", "", "", "",
       "CommandError: You must specify start time."},
      {"end emptied", "session create", {{"end", ""}}, "", {}, "", "", "", "",
       "CommandError: You must specify end time."},
      {"another status", "session create", range, "", {Answer("{}", 409)}, "POST", kSessions, body, "",
       "Failed: Conflict"},
      {"not sent", "session create", range, "", {Refused("Post " + kSessions)}, "POST", kSessions, body, "",
       "Post " + kSessions + ": connection refused"},
      {"answer cut short", "session create", range, "",
       {FakeAnswer{.pieces = {R"({"id":"s-1",)"}, .read_error = "unexpected EOF"}}, "POST", kSessions, body, "",
       "Post " + kSessions + ": unexpected EOF"},
  });
}

TEST_F(HandlerTest, SessionDelete) {
  const std::string ask = "Are you sure to delete session with ID s-1 ? [y/N] ";
  const std::string url = kSessions + "/s-1";
  RunHandlerCases(session_commands(), {
      {"confirmed", "session delete", {}, "Y\n", {Answer("")}, "DELETE", url, "<none>",
       ask + "The session with ID s-1 has been deleted successfully.\n", "", {}, {"s-1"}},
      {"declined", "session delete", {}, "no\n", {}, "", "", "", ask + "Session deleting cancelled.\n", "", {},
       {"s-1"}},
      {"no ID", "session delete", {}, "y\n", {}, "", "", "", "", "CommandError: You must specify session ID."},
      {"unknown session", "session delete", {}, "y\n", {Answer("not found", 404)}, "DELETE", url, "<none>", ask,
       "Failed: Not Found", {}, {"s-1"}},
      {"not sent", "session delete", {}, "y\n", {Refused("Delete " + url)}, "DELETE", url, "<none>", ask,
       "Delete " + url + ": connection refused", {}, {"s-1"}},
  });
}

TEST_F(HandlerTest, SessionList) {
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
  const std::string empty =
      "+----+-------+----------+-------------+-------------+\n"
      "| Id | Space | Username | Create-time | Access-time |\n"
      "+----+-------+----------+-------------+-------------+\n"
      "+----+-------+----------+-------------+-------------+\n";
  RunHandlerCases(session_commands(), {
      {"two sessions", "session list", {}, "", {Answer(answer)}, "GET", kSessions, "<none>", table, ""},
      {"not JSON", "session list", {}, "", {Answer("[1,2]")}, "GET", kSessions, "<none>", empty, ""},
      {"another status", "session list", {}, "", {Answer("", 401)}, "GET", kSessions, "<none>", "",
       "Failed: Unauthorized"},
      // A cut list is a failure, not the rows that arrived.
      {"answer cut short", "session list", {}, "",
       {FakeAnswer{.pieces = {answer.substr(0, 100)}, .read_error = "unexpected EOF"}}, "GET", kSessions, "<none>",
       "", "Get " + kSessions + ": unexpected EOF"},
  });
}

TEST_F(HandlerTest, SessionShow) {
  const std::string url = kSessions + "/s-1";
  RunHandlerCases(session_commands(), {
      {"one session", "session show", {}, "", {Answer(R"({"id":"s-1","range":{"start":"a"}})")}, "GET", url,
       "<none>",
       "+-------+---------------+\n"
       "| Name  | Value         |\n"
       "+-------+---------------+\n"
       "| id    | s-1           |\n"
       "| range | {\"start\":\"a\"} |\n"
       "+-------+---------------+\n",
       "", {}, {"s-1"}},
      {"no ID", "session show", {}, "", {}, "", "", "", "", "CommandError: You must specify session ID."},
      {"another status", "session show", {}, "", {Answer("", 404)}, "GET", url, "<none>", "", "Failed: Not Found",
       {}, {"s-1"}},
      {"answer cut short", "session show", {}, "", {FakeAnswer{.pieces = {"{\"id\":"}, .read_error = "reset"}},
       "GET", url, "<none>", "", "Get " + url + ": reset", {}, {"s-1"}},
  });
}

}  // namespace
}  // namespace ob
