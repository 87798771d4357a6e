// The handlers of events status, delete and option against a fake service:
// the request each sends, what it prints and how it fails.
#include <gtest/gtest.h>

#include "tests/fake_service.h"

namespace ob {
// Checks the events commands by scripting the service's answers and comparing the request sent,
// the text printed and the failure. The tests pass this command list to RunHandlerCases, and a
// case without a method stands for a run that must send nothing. Flags become a JSON body, even on
// GET, and the answer is parsed once it has arrived whole. Delete has one more step, a question on
// the terminal that decides whether a request follows.
std::vector<Command> events_commands();

namespace {

using namespace ob::fake;
using enum FailureKind;

// Size is 3.5 in the answer and 3 here: the fraction is cut off, since rounding would give 4.
// Searchable arrives as the string "true" and is printed without quotes.
const char* const kDayTable =
    "+------------+-------+------+------------+\n"
    "| Date       | Count | Size | Searchable |\n"
    "+------------+-------+------+------------+\n"
    "| 2026-12-01 | 12    | 3    | true       |\n"
    "+------------+-------+------+------------+\n";

TEST_F(HandlerTest, EventsStatus) {
  // The order differs from that in the expected body on purpose of comparison: the handler's JSON
  // does not follow the order of the flags.
  const std::vector<std::pair<std::string, std::string>> range = {
      {"start", "2026-12-01"}, {"end", "2026-12-02"}, {"at-account-level", "true"}};
  // Members stand in byte order, capitals before small letters, hence "AtAccountLevel", "end",
  // "start". The account flag is sent as a JSON boolean, not as the string "true".
  const std::string query = R"({"AtAccountLevel":true,"end":"2026-12-02","start":"2026-12-01"})";
  const std::string url = "https://orbalog.test/v3/events";
  // The first case splits the answer inside the name "Count", so parsing piece by piece would
  // fail. A 200 answer that is not JSON is treated like an empty list and prints "No events.",
  // whereas a read error is a network failure even after one complete day has arrived.
  RunHandlerCases(events_commands(), {
      {.name = "one day, its pieces cut mid-value", .command = "status", .flags = range,
       .answers = {FakeAnswer{.pieces = {R"({"LogStatus":[{"Date":"2026-12-01","Cou)",
                                         R"(nt":12,"Size":3.5,"Searchable":"true"}]})"}}},
       .method = "GET", .url = url, .body = query, .out = kDayTable},
      {.name = "an empty list", .command = "status", .flags = range, .answers = {Answer(R"({"LogStatus":[]})")},
       .method = "GET", .url = url, .body = query, .out = "No events.\n"},
      {.name = "not JSON", .command = "status", .flags = range, .answers = {Answer("<html>busy</html>")},
       .method = "GET", .url = url, .body = query, .out = "No events.\n"},
      {.name = "another status", .command = "status", .flags = range, .answers = {Answer("{}", 500)}, .method = "GET",
       .url = url, .body = query, .kind = kService, .failure = "Failed: Internal Server Error"},
      {.name = "not sent", .command = "status", .flags = range,
       .answers = {Refused("Get https://orbalog.test/v3/events")}, .method = "GET", .url = url, .body = query,
       .kind = kNetwork, .failure = "Get https://orbalog.test/v3/events: connection refused"},
      {.name = "answer cut short", .command = "status", .flags = range,
       .answers = {FakeAnswer{.pieces = {R"({"LogStatus":[{"Date":"2026-12-01"},)"}, .read_error = "unexpected EOF"}},
       .method = "GET", .url = url, .body = query, .kind = kNetwork, .failure = "Get https://orbalog.test/v3/events: unexpected EOF"},
  });
}

TEST_F(HandlerTest, EventsDelete) {
  const std::vector<std::pair<std::string, std::string>> range = {{"start", "2026-12-01"}, {"end", "2026-12-02"}};
  const std::string body = R"({"end":"2026-12-02","start":"2026-12-01"})";
  const std::string url = "https://orbalog.test/v3/events";
  // The prompt ends in a space and no newline, so in the captured output the next message follows
  // on the same line.
  const std::string ask =
      "Are you sure to delete Orbalog events from 2026-12-01 to 2026-12-02 in current space? [y/N] ";
  // Both "y" and "yes" go ahead; "n" and the end of input without an answer cancel, and then no
  // request is expected. The failing cases still expect the prompt as output, because it is
  // printed before the request is sent. The plain text "No logs found" gets its own message
  // instead of being shown as JSON.
  RunHandlerCases(events_commands(), {
      {.name = "confirmed: the answer indented", .command = "delete", .flags = range, .input = "y\n",
       .answers = {Answer(R"({"deleted":3})")}, .method = "DELETE", .url = url, .body = body,
       .out = ask + "Deleted successfully\n{\n  \"deleted\": 3\n}\n"},
      {.name = "nothing in the range", .command = "delete", .flags = range, .input = "yes\n",
       .answers = {Answer("No logs found")}, .method = "DELETE", .url = url, .body = body,
       .out = ask + "No events to delete.\n"},
      {.name = "declined", .command = "delete", .flags = range, .input = "n\n",
       .out = ask + "Events deleting cancelled.\n"},
      {.name = "no answer typed", .command = "delete", .flags = range, .out = ask + "Events deleting cancelled.\n"},
      {.name = "another status", .command = "delete", .flags = range, .input = "y\n", .answers = {Answer("{}", 403)},
       .method = "DELETE", .url = url, .body = body, .out = ask, .kind = kService, .failure = "Failed: Forbidden"},
      {.name = "answer cut short", .command = "delete", .flags = range, .input = "y\n",
       .answers = {FakeAnswer{.pieces = {"{"}, .read_error = "unexpected EOF"}}, .method = "DELETE", .url = url,
       .body = body, .out = ask, .kind = kNetwork, .failure = "Delete https://orbalog.test/v3/events: unexpected EOF"},
  });
}

TEST_F(HandlerTest, EventsOption) {
  const std::string url = "https://orbalog.test/v3/events/retention";
  // Columns are as wide as their longest cell: "space-guid-1" has 12 characters, which with a
  // space on either side makes 14 dashes.
  const std::string table =
      "+--------------+-----------+\n"
      "| SpaceId      | retention |\n"
      "+--------------+-----------+\n"
      "| space-guid-1 | 90        |\n"
      "+--------------+-----------+\n";
  const std::string answer = R"({"LogStatus":[{"SpaceId":"space-guid-1","retention":90}]})";
  // Without rows the header sets the widths, so "SpaceId" with 7 characters gives 9 dashes. The
  // closing border is still printed.
  const std::string empty_table =
      "+---------+-----------+\n"
      "| SpaceId | retention |\n"
      "+---------+-----------+\n"
      "+---------+-----------+\n";
  // What counts is whether the retention flag was given, not its value: "0" still sends PUT with
  // "Retention":0, and without the flag the request is a GET whose body has no Retention.
  // AtAccountLevel is sent as false when its flag is absent. An answer that is not JSON prints the
  // empty table here, where status prints "No events.".
  RunHandlerCases(events_commands(), {
      // Only a typed retention makes it a change.
      {.name = "read", .command = "option", .answers = {Answer(answer)}, .method = "GET", .url = url,
       .body = R"({"AtAccountLevel":false})", .out = table},
      {.name = "change", .command = "option", .flags = {{"retention", "90"}, {"at-account-level", "true"}},
       .answers = {Answer(answer)}, .method = "PUT", .url = url, .body = R"({"AtAccountLevel":true,"Retention":90})",
       .out = table},
      {.name = "not JSON", .command = "option", .answers = {Answer("oops")}, .method = "GET", .url = url,
       .body = R"({"AtAccountLevel":false})", .out = empty_table},
      {.name = "another status", .command = "option", .flags = {{"retention", "0"}}, .answers = {Answer("", 400)},
       .method = "PUT", .url = url, .body = R"({"AtAccountLevel":false,"Retention":0})",
       .kind = kService, .failure = "Failed: Bad Request"},
      {.name = "answer cut short", .command = "option",
       .answers = {FakeAnswer{.pieces = {"{\"LogStatus\":["}, .read_error = "reset"}}, .method = "GET", .url = url,
       .body = R"({"AtAccountLevel":false})", .kind = kNetwork, .failure = "Get " + url + ": reset"},
  });
}

}  // namespace
}  // namespace ob
