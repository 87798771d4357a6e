// The parser: flag forms, reordering, help pages, usage errors, exit statuses.
#include "shell/parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "shell/flags.h"
#include "tests/memory_files.h"

namespace ob {
namespace {

// Drives Parse over a small made-up command tree and checks the pages, the error text, the exit
// status and the context a handler receives. Each parse gets a Fixture of its own, which owns the
// streams, the files and the App. Record copies its context into g_last, which the whole file
// shares, so a test has to parse before it reads g_last. The last test checks column alignment
// without the parser.
Context g_last;
Result Record(Context& ctx) {
  g_last = ctx;
  return {};
}
Result Fail(Context&) { return std::unexpected(Failure{FailureKind::kService, "first"}); }
Result FailSilently(Context&) { return std::unexpected(ReportedFailure()); }

std::string NoTime(std::int64_t) { return {}; }

// app holds plain pointers to the streams and files above it. It is declared last so that it is
// destroyed first, and a moved Fixture would still point into the old one.
struct Fixture {
  std::ostringstream out, err;
  std::istringstream in;
  fake::MemoryFiles files;
  App app;
  Fixture() {
    app.info = AppInfo{"cf ob", "Test App", "3.1.0"};
    app.io = Streams{&out, &err, &in};
    app.help_reruns = true;
    // The handlers here send nothing.
    app.send = [](Request req) -> std::expected<std::unique_ptr<Response>, RequestError> {
      // ADD_FAILURE marks the test as failed but does not leave the function, so an error still
      // has to be returned.
      ADD_FAILURE() << "unexpected request " << req.url;
      return std::unexpected(RequestError{RequestError::Kind::kNotSent, "no service"});
    };
    app.files = &files;
    app.local_time = NoTime;
    // The word in backquotes, FILE, becomes the value's name on the help page and loses its quotes
    // in the text. stream is hidden, so kAppPage must not list it.
    app.commands = {
        Command{.name = "status",
                .usage = "View status",
                .flags = {Flag{"start, s", "start date", FlagKind::Text, "2016-01-01"},
                          Flag{"at-account-level, a", "whole account", FlagKind::Bool},
                          Flag{"file, f", "profile `FILE`(PATH)"},
                          Flag{"retention, r", "days", FlagKind::Int64, "", 30}},
                .handler = Record},
        Command{.name = "stream", .usage = "hidden one", .args_usage = "<id>", .handler = Record, .hidden = true},
        Command{.name = "fail", .usage = "fails", .handler = Fail},
        Command{.name = "quiet", .usage = "fails quietly", .handler = FailSilently},
        Command{.name = "session",
                .usage = "Manage sessions",
                .subcommands = {Command{.name = "create", .usage = "Create", .handler = Record},
                                Command{.name = "show", .usage = "Show", .args_usage = "<Session ID>",
                                        .handler = Record}}},
    };
  }
  int Run(std::vector<std::string> words) {
    words.insert(words.begin(), "ob");
    return Parse(app, words);
  }
};

// The name column is as wide as the longest listed name and two spaces: session has 7 characters,
// so the usage texts start 9 after the names do. The lines of three spaces are part of the page.
const char* kAppPage =
    "NAME:\n"
    "   cf ob - Test App\n"
    "\n"
    "USAGE:\n"
    "   cf ob [global options] command [command options] [arguments...]\n"
    "   \n"
    "VERSION:\n"
    "   3.1.0\n"
    "   \n"
    "COMMANDS:\n"
    "     status   View status\n"
    "     fail     fails\n"
    "     quiet    fails quietly\n"
    "     session  Manage sessions\n"
    "     help, h  Shows a list of commands or help for one command\n"
    "\n"
    "GLOBAL OPTIONS:\n"
    "   --help, -h     show help\n"
    "   --version, -v  print the version\n"
    "   \n";

const char* kGroupPage =
    "NAME:\n"
    "   cf ob session - Manage sessions\n"
    "\n"
    "USAGE:\n"
    "   cf ob session command [command options] [arguments...]\n"
    "\n"
    "COMMANDS:\n"
    "     create   Create\n"
    "     show     Show\n"
    "     help, h  Shows a list of commands or help for one command\n"
    "\n"
    "OPTIONS:\n"
    "   --help, -h     show help\n"
    "   --version, -v  print the version\n"
    "   \n";

// A text default is quoted and a number is not; a flag without a default, like --file, shows none.
const char* kStatusPage =
    "NAME:\n"
    "   cf ob status - View status\n"
    "\n"
    "USAGE:\n"
    "   cf ob status [command options] [arguments...]\n"
    "\n"
    "OPTIONS:\n"
    "   --start value, -s value      start date (default: \"2016-01-01\")\n"
    "   --at-account-level, -a       whole account\n"
    "   --file FILE, -f FILE         profile FILE(PATH)\n"
    "   --retention value, -r value  days (default: 30)\n"
    "   --help, -h                   show help\n"
    "   \n";

// Pages and usage errors go to out, the other messages to err. Status 0 is a page or the version,
// 1 a usage error or a failed handler, and 3 a name that is not found.
TEST(Parser, PagesAndStatuses) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string out;
    std::string err;
    int status;
  };
  // On a command's usage error the --help line is left out. The page is cut just before that line
  // and its closing line of three spaces is put back; the app and group pages stay whole.
  const std::string status_usage_error =
      std::string("Incorrect Usage.\n\n") +
      std::string(kStatusPage).substr(0, std::string(kStatusPage).find("   --help")) + "   \n";
  const Case cases[] = {
      {"no words", {}, kAppPage, "", 0},
      {"--help", {"--help"}, kAppPage, "", 0},
      {"-h", {"-h"}, kAppPage, "", 0},
      {"version", {"-v"}, "cf ob version 3.1.0\n", "", 0},
      {"help", {"help"}, kAppPage, "", 0},
      {"help help", {"help", "help"}, kAppPage, "", 0},
      {"h status", {"h", "status"}, kStatusPage, "", 0},
      {"status --help", {"status", "--help"}, kStatusPage, "", 0},
      {"group alone", {"session"}, kGroupPage, "", 0},
      {"group -h", {"session", "-h"}, kGroupPage, "", 0},
      {"help group action", {"help", "session", "create"}, kGroupPage, "", 0},
      {"unknown command", {"bogus"}, "", "No help topic for 'bogus'\n", 3},
      {"unknown action", {"session", "foo"}, "", "No help topic for 'foo'\n", 3},
      {"help unknown", {"help", "token"}, "", "No help topic for 'token'\n", 3},
      {"unknown flag", {"status", "--bogus"}, status_usage_error, "", 1},
      {"flag without value", {"status", "-s"}, status_usage_error, "", 1},
      {"bad integer", {"status", "-r", "ten"}, status_usage_error, "", 1},
      {"version on a command", {"status", "-v"}, status_usage_error, "", 1},
      {"app unknown flag", {"--bogus"}, std::string("Incorrect Usage.\n\n") + kAppPage, "", 1},
      {"group unknown flag", {"session", "--bogus"}, std::string("Incorrect Usage.\n\n") + kGroupPage, "", 1},
      {"failure list prints first only", {"fail"}, "", "first\n", 1},
      {"empty failure prints nothing", {"quiet"}, "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    EXPECT_EQ(f.Run(c.words), c.status);
    EXPECT_EQ(f.out.str(), c.out);
    EXPECT_EQ(f.err.str(), c.err);
  }
}

TEST(Parser, CommandPageWithoutFlagsAndSessionAction) {
  Fixture f;
  EXPECT_EQ(f.Run({"session", "show", "--help"}), 0);
  EXPECT_EQ(f.out.str(),
            "NAME:\n   cf ob session show - Show\n\nUSAGE:\n   cf ob session show [command options] <Session ID>\n\n"
            "OPTIONS:\n   --help, -h  show help\n   \n");
  Fixture g;
  // With no flags of its own, the action's usage error drops the OPTIONS block and also [command
  // options] from the usage line.
  EXPECT_EQ(g.Run({"session", "show", "--nope"}), 1);
  EXPECT_EQ(g.out.str(),
            "Incorrect Usage.\n\nNAME:\n   cf ob session show - Show\n\nUSAGE:\n   cf ob session show <Session ID>\n");
}

TEST(Parser, FlagFormsGiveTheSameValues) {
  const std::vector<std::vector<std::string>> forms = {
      {"status", "-s", "2020-02-02"},       {"status", "--start=2020-02-02"}, {"status", "--start", "2020-02-02"},
      {"status", "-start", "2020-02-02"},   {"status", "x", "-s", "2020-02-02"},
  };
  for (const auto& words : forms) {
    SCOPED_TRACE(words.back());
    Fixture f;
    // g_last outlives each form, so without this stop a failed parse would be judged by the values
    // of the form before.
    ASSERT_EQ(f.Run(words), 0);
    EXPECT_EQ(g_last.String("start"), "2020-02-02");
    EXPECT_TRUE(g_last.IsSet("start"));
    EXPECT_FALSE(g_last.IsSet("retention"));
    EXPECT_EQ(g_last.Int64("retention"), 30);
  }
}

// Flags after leading arguments are still read, so a b -a -r 90 gives the arguments a and b. Once
// a flag has come first, the next argument ends the flags: -a x -r 5 leaves x, -r and 5 as
// arguments and retention at 30. A value may itself start with a dash, as in -r -3.
TEST(Parser, PositionalArgumentsAndFlagsAfterThem) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> args;
    bool account;
    std::int64_t retention;
  };
  const Case cases[] = {
      {"defaults", {"status"}, {}, false, 30},
      {"flags after args", {"status", "a", "b", "-a", "-r", "90"}, {"a", "b"}, true, 90},
      {"flags stop at first positional", {"status", "-a", "x", "-r", "5"}, {"x", "-r", "5"}, true, 30},
      {"double dash", {"status", "a", "-a", "--", "-r", "1"}, {"a", "--", "-r", "1"}, true, 30},
      {"lone dash is positional", {"status", "-", "-a"}, {"-"}, true, 30},
      {"bool with value", {"status", "-a=false"}, {}, false, 30},
      {"negative number", {"status", "-r", "-3"}, {}, false, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    ASSERT_EQ(f.Run(c.words), 0);
    EXPECT_EQ(g_last.args, c.args);
    EXPECT_EQ(g_last.Bool("at-account-level"), c.account);
    EXPECT_EQ(g_last.Int64("retention"), c.retention);
  }
}

// Hidden affects the lists only: the command still runs, and its help still shows, here by a -h
// after the argument.
TEST(Parser, HiddenCommandRuns) {
  Fixture f;
  EXPECT_EQ(f.Run({"stream", "id-1", "-h"}), 0);
  EXPECT_NE(f.out.str().find("cf ob stream [command options] <id>"), std::string::npos);
  Fixture g;
  EXPECT_EQ(g.Run({"stream", "id-1"}), 0);
  EXPECT_EQ(g_last.Arg(0), "id-1");
}

// A handler never runs without the ways out it may use: each missing one is
// a failure before it starts, not a silent use of the real network or disk.
TEST(Parser, HandlerNeedsEveryWayOut) {
  const std::function<void(App&)> removals[] = {[](App& a) { a.send = nullptr; },
                                                [](App& a) { a.files = nullptr; },
                                                [](App& a) { a.local_time = nullptr; }};
  for (const auto& remove : removals) {
    Fixture f;
    remove(f.app);
    // Emptied because earlier tests leave a context behind. The words set start to 2020-01-01, so
    // an empty start below shows that Record never ran.
    g_last = Context{};
    EXPECT_EQ(f.Run({"status", "-s", "2020-01-01"}), 1);
    EXPECT_EQ(g_last.String("start"), "");
    EXPECT_NE(f.err.str().find("started without"), std::string::npos) << f.err.str();
  }
}

TEST(AlignColumns, BlocksEndAtLinesWithoutCells) {
  // longer has 6 characters and gets 2 spaces, so a is padded to 8 as well. The line without a tab
  // ends that block, and b starts a new one that needs only 3.
  EXPECT_EQ(AlignColumns("a\tx\nlonger\ty\nno tab\nb\tz\n"), "a       x\nlonger  y\nno tab\nb  z\n");
  EXPECT_EQ(AlignColumns("\tx\n"), "  x\n");
  // Widths count characters, not bytes.
  EXPECT_EQ(AlignColumns("é\tx\nab\ty\n"), "é   x\nab  y\n");
}

}  // namespace
}  // namespace ob
