// The handlers of events status, delete and option against a fake service:
// the request each sends, what it prints and how it fails.
#include <gtest/gtest.h>

#include "tests/fake_service.h"

namespace ob {
std::vector<Command> events_commands();

namespace {

using namespace ob::fake;

const char* const kDayTable =
    "+------------+-------+------+------------+\n"
    "| Date       | Count | Size | Searchable |\n"
    "+------------+-------+------+------------+\n"
    "| 2026-12-01 | 12    | 3    | true       |\n"
    "+------------+-------+------+------------+\n";

TEST_F(HandlerTest, EventsStatus) {
  const std::vector<std::pair<std::string, std::string>> range = {
      {"start", "2026-12-01"}, {"end", "2026-12-02"}, {"at-account-level", "true"}};
  const std::string query = R"({"AtAccountLevel":true,"end":"2026-12-02","start":"2026-12-01"})";
  const std::string url = "https://orbalog.test/v3/events";
  RunHandlerCases(events_commands(), {
      {"one day, its pieces cut mid-value", "status", range, "",
       {FakeAnswer{.pieces = {R"({"LogStatus":[{"Date":"2026-12-01","Cou)",
                              R"(nt":12,"Size":3.5,"Searchable":"true"}]})"}}},
       "GET", url, query, kDayTable, ""},
      {"an empty list", "status", range, "", {Answer(R"({"LogStatus":[]})")}, "GET", url, query, "No events.\n",
       ""},
      {"not JSON", "status", range, "", {Answer("<html>busy</html>")}, "GET", url, query, "No events.\n", ""},
      {"another status", "status", range, "", {Answer("{}", 500)}, "GET", url, query, "",
       "Failed: Internal Server Error"},
      {"not sent", "status", range, "", {Refused("Get https://orbalog.test/v3/events")}, "GET", url, query, "",
       "Get https://orbalog.test/v3/events: connection refused"},
      {"answer cut short", "status", range, "",
       {FakeAnswer{.pieces = {R"({"LogStatus":[{"Date":"2026-12-01"},)"}, .read_error = "unexpected EOF"}},
       "GET", url, query, "", "Get https://orbalog.test/v3/events: unexpected EOF"},
  });
}

TEST_F(HandlerTest, EventsDelete) {
  const std::vector<std::pair<std::string, std::string>> range = {{"start", "2026-12-01"}, {"end", "2026-12-02"}};
  const std::string body = R"({"end":"2026-12-02","start":"2026-12-01"})";
  const std::string url = "https://orbalog.test/v3/events";
  const std::string ask =
      "Are you sure to delete Orbalog events from 2026-12-01 to 2026-12-02 in current space? [y/N] ";
  RunHandlerCases(events_commands(), {
      {"confirmed: the answer indented", "delete", range, "y\n", {Answer(R"({"deleted":3})")}, "DELETE", url, body,
       ask + "Deleted successfully\n{\n  \"deleted\": 3\n}\n", ""},
      {"nothing in the range", "delete", range, "yes\n", {Answer("No logs found")}, "DELETE", url, body,
       ask + "No events to delete.\n", ""},
      {"declined", "delete", range, "n\n", {}, "", "", "", ask + "Events deleting cancelled.\n", ""},
      {"no answer typed", "delete", range, "", {}, "", "", "", ask + "Events deleting cancelled.\n", ""},
      {"another status", "delete", range, "y\n", {Answer("{}", 403)}, "DELETE", url, body, ask, "Failed: Forbidden"},
      {"answer cut short", "delete", range, "y\n", {FakeAnswer{.pieces = {"{"}, .read_error = "unexpected EOF"}},
       "DELETE", url, body, ask, "Delete https://orbalog.test/v3/events: unexpected EOF"},
  });
}

TEST_F(HandlerTest, EventsOption) {
  const std::string url = "https://orbalog.test/v3/events/retention";
  const std::string table =
      "+--------------+-----------+\n"
      "| SpaceId      | retention |\n"
      "+--------------+-----------+\n"
      "| space-guid-1 | 90        |\n"
      "+--------------+-----------+\n";
  const std::string answer = R"({"LogStatus":[{"SpaceId":"space-guid-1","retention":90}]})";
  const std::string empty_table =
      "+---------+-----------+\n"
      "| SpaceId | retention |\n"
      "+---------+-----------+\n"
      "+---------+-----------+\n";
  RunHandlerCases(events_commands(), {
      // Only a typed retention makes it a change.
      {"read", "option", {}, "", {Answer(answer)}, "GET", url, R"({"AtAccountLevel":false})", table, ""},
      {"change", "option", {{"retention", "90"}, {"at-account-level", "true"}}, "", {Answer(answer)}, "PUT", url,
       R"({"AtAccountLevel":true,"Retention":90})", table, ""},
      {"not JSON", "option", {}, "", {Answer("oops")}, "GET", url, R"({"AtAccountLevel":false})", empty_table, ""},
      {"another status", "option", {{"retention", "0"}}, "", {Answer("", 400)}, "PUT", url,
       R"({"AtAccountLevel":false,"Retention":0})", "", "Failed: Bad Request"},
      {"answer cut short", "option", {}, "", {FakeAnswer{.pieces = {"{\"LogStatus\":["}, .read_error = "reset"}},
       "GET", url, R"({"AtAccountLevel":false})", "", "Get " + url + ": reset"},
  });
}

}  // namespace
}  // namespace ob
