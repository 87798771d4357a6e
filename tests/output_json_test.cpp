// OB_OUTPUT=json: every handler that prints a table or echoes an answer
// prints the same data as JSON, numbers as they arrived; any other value
// stops a command before its handler runs.
#include <gtest/gtest.h>

#include "commands/json_output.h"
#include "shell/parser.h"
#include "tests/fake_service.h"

namespace ob {
// Runs command handlers against one queued fake answer with the output format set to JSON, then
// compares the printed text, the failure text and the number of requests. A table of cases feeds
// one loop, where a case names its command tree, the command in it and the answer to queue before
// the handler starts. Registration is tested apart because it also reads a file. The remaining
// tests check how the mode's text becomes a format and how a refused one ends a parse.
std::vector<Command> events_commands();
std::vector<Command> session_commands();
std::vector<Command> token_commands();
std::vector<Command> profile_commands();
std::vector<Command> register_commands();

namespace {

using namespace ob::fake;

// Cases fill these members by position, so their order matters. The tree is a function and not a
// built list, which lets the loop build a new one for each case. A case that expects success
// leaves failure out and gets an empty text.
struct JsonCase {
  std::string name;
  std::vector<Command> (*tree)();
  std::string command;
  std::vector<std::string> args = {};
  std::string input = {};
  FakeAnswer answer;
  std::string out;
  std::string failure = {};
};

class JsonOutputTest : public HandlerTest {};

TEST_F(JsonOutputTest, EachPrintingCommand) {
  // One day with whole numbers as the service writes them, one with
  // fractions and an exponent: each comes out exactly as it came in.
  const std::string days =
      R"({"LogStatus": [ {"Date": "2026-12-17", "Count": 5981, "Size": 4082518, "Searchable": "true"},)"
      R"( {"Date": "2026-12-16", "Count": 0.5, "Size": 1.5e+06, "Searchable": "false", "extra": [1, {"a": null}]} ]})";
  // Each record takes one line, with the brackets on lines of their own and the commas at the line
  // ends. Spaces inside a record are dropped, nested values stay on the record's line, and 1.5e+06
  // must not turn into 1500000.
  const std::string days_out =
      "[\n"
      R"({"Date":"2026-12-17","Count":5981,"Size":4082518,"Searchable":"true"},)" "\n"
      R"({"Date":"2026-12-16","Count":0.5,"Size":1.5e+06,"Searchable":"false","extra":[1,{"a":null}]})" "\n"
      "]\n";
  const std::string session = R"({"id": "s-1", "size": 4082518, "events": 5636, "AtAccountLevel": false, "ratio": 0.25})";
  const std::string session_out = R"({"id":"s-1","size":4082518,"events":5636,"AtAccountLevel":false,"ratio":0.25})" "\n";
  const JsonCase kCases[] = {
      {"status: a list, integers and fractions as they arrived", events_commands, "status", {}, {}, Answer(days),
       days_out},
      {"status: an empty list is [] rather than the no-events line", events_commands, "status", {}, {},
       Answer(R"({"LogStatus": []})"), "[]\n"},
      {"status: an answer that is no object has no records", events_commands, "status", {}, {}, Answer("[1,2]"),
       "[]\n"},
      {"status: a repeated key, the last list wins", events_commands, "status", {}, {},
       Answer(R"({"LogStatus": [{"Date": "a"}], "LogStatus": [{"Date": "b"}]})"), "[\n{\"Date\":\"b\"}\n]\n"},
      {"option", events_commands, "option", {}, {},
       Answer(R"({"LogStatus": [{"SpaceId": "space-guid-1", "retention": 90}]})"),
       "[\n{\"SpaceId\":\"space-guid-1\",\"retention\":90}\n]\n"},
      {"delete: the message, then the answer", events_commands, "delete", {}, "y\n",
       Answer(R"({"deleted": 5981, "size": 4082518})"),
       "Are you sure to delete Orbalog events from 2026-12-18 to 2026-12-18 in current space? [y/N] "
       "Deleted successfully\n{\"deleted\":5981,\"size\":4082518}\n"},
      {"session create: a single record", session_commands, "session create", {}, {}, Answer(session), session_out},
      {"session show", session_commands, "session show", {"s-1"}, {}, Answer(session), session_out},
      {"session show: an answer that is no object", session_commands, "session show", {"s-1"}, {}, Answer("\"x\""),
       "{}\n"},
      {"session list", session_commands, "session list", {}, {},
       Answer(R"({"SessionStatus": [{"id": "s-1", "space": "space-guid-1", "username": "u<1>"}]})"),
       "[\n{\"id\":\"s-1\",\"space\":\"space-guid-1\",\"username\":\"u\\u003c1\\u003e\"}\n]\n"},
      {"token list", token_commands, "token list", {}, {}, Answer(R"({"tokens": [{"id": "t-1", "value": "v"}]})"),
       "[\n{\"id\":\"t-1\",\"value\":\"v\"}\n]\n"},
      {"token create: the token object", token_commands, "token create", {}, {},
       Answer(R"({"token": {"id": "t-1", "expires": 1766000000}, "other": 1})", 201),
       "{\"id\":\"t-1\",\"expires\":1766000000}\n"},
      {"profile list: created_at as the service sent it", profile_commands, "profile list", {}, {},
       Answer(R"({"data": [{"id": "p-1", "created_at": 1766000000123}]})"),
       "[\n{\"id\":\"p-1\",\"created_at\":1766000000123}\n]\n"},
      {"profile show", profile_commands, "profile show", {"p-1"}, {},
       Answer(R"({"id": "p-1", "name": "svc", "created_at": 1766000000123})"),
       "{\"id\":\"p-1\",\"name\":\"svc\",\"created_at\":1766000000123}\n"},
      {"a refusal is the same failure as in the table mode", session_commands, "session list", {}, {},
       Answer("{}", 500), "", "Failed: Internal Server Error"},
      {"an answer cut short is the failure, nothing printed", session_commands, "session list", {}, {},
       FakeAnswer{.pieces = {R"({"SessionStatus": [{"id": "s-1"},)"}, .read_error = "unexpected EOF"}, "",
       "Get https://orbalog.test/v3/sessions: unexpected EOF"},
  };
  for (const JsonCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // cmd is a plain pointer obtained from this list, so the list has to stay alive until the run
    // is over.
    const std::vector<Command> tree = c.tree();
    const Command* cmd = FindCommand(tree, c.command);
    ASSERT_NE(cmd, nullptr);
    FakeService service;
    service.Queue(c.answer);
    HandlerRun run(*cmd, service, c.input);
    // A copy, so that naming the service leaves the shared kSession as it is for other tests.
    Session s = kSession;
    s.service_name = "svc-a";
    run.WithSession(s).Args(c.args);
    // Only delete is given dates. Both are 2026-12-18, which is what its expected question shows,
    // and the case's input answers y.
    if (c.command == "delete") run.Flag("start", "2026-12-18").Flag("end", "2026-12-18");
    run.context().output = OutputFormat::kJson;
    Result result = run.Run();
    EXPECT_EQ(FailureText(result), c.failure);
    EXPECT_EQ(run.out(), c.out);
    // One request holds for the refused and the cut-short answer too, so a retry would fail here.
    EXPECT_EQ(service.requests.size(), 1u);
  }
}

// The answer's 2.50 has to keep its last zero, which a trip through a floating-point number would
// lose. The record follows the Success line, and an empty object is enough as the file's content.
TEST_F(JsonOutputTest, RegisterEchoesTheAnswerCompact) {
  const std::vector<Command> tree = register_commands();
  FakeService service;
  service.Queue(Answer(R"({"id": "r-1", "weight": 2.50})"));
  MemoryFiles files = MemoryFiles().Put("reg.json", "{}");
  HandlerRun run(*FindCommand(tree, "register"), service);
  Session s = kSession;
  s.service_name = "svc-a";
  run.WithSession(s).Files(files).Flag("file", "reg.json");
  run.context().output = OutputFormat::kJson;
  EXPECT_EQ(FailureText(run.Run()), "");
  EXPECT_EQ(run.out(), "Success\n{\"id\":\"r-1\",\"weight\":2.50}\n");
}

// The match is exact: capitals or a trailing space are refused, and an empty text means the table.
TEST_F(JsonOutputTest, ChoosingTheMode) {
  struct Case {
    const char* value;
    std::optional<OutputFormat> want;  // none: refused
  };
  const Case kCases[] = {{"", OutputFormat::kTable},  {"table", OutputFormat::kTable}, {"json", OutputFormat::kJson},
                         {"JSON", std::nullopt},     {"yaml", std::nullopt},        {"json ", std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    auto mode = ChooseOutput(c.value);
    if (c.want) {
      ASSERT_TRUE(mode);
      EXPECT_EQ(*mode, *c.want);
    } else {
      ASSERT_FALSE(mode);
      // The refused text is repeated unchanged, so for "json " the message has two spaces before
      // "is".
      EXPECT_EQ(mode.error().text, std::string("OB_OUTPUT=") + c.value +
                                       " is not an output format; use json, or table (the default).");
    }
  }
}

// A value the plugin does not know stops the command before its handler
// (and so before any request); help pages still show.
TEST_F(JsonOutputTest, AnUnknownValueStopsEveryHandler) {
  std::ostringstream out, err;
  std::istringstream in;
  App app;
  app.info = AppInfo{"cf ob", "Test App", "3.1.0"};
  app.io = Streams{&out, &err, &in};
  app.commands = session_commands();
  // This holds an error rather than a format. Nothing is reported here; it is Parse that must turn
  // it into the message and status 1.
  app.output = ChooseOutput("xml");
  FakeService service;  // fails the test on any request
  // The sender, files and clock are all supplied, so status 1 below cannot come from a missing one
  // of them.
  app.send = service.Send();
  MemoryFiles files;
  app.files = &files;
  app.local_time = TestLocalTime;
  EXPECT_EQ(Parse(app, {"ob", "session", "list"}), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "OB_OUTPUT=xml is not an output format; use json, or table (the default).\n");
  // The second parse reuses this app, with the refused format still in it, so the text of the
  // first has to go.
  out.str("");
  err.str("");
  EXPECT_EQ(Parse(app, {"ob", "session", "list", "--help"}), 0);
  EXPECT_NE(out.str().find("session list"), std::string::npos);
}

}  // namespace
}  // namespace ob
