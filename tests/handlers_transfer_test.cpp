// The stream and download handlers against a fake service and files in
// memory: the headers they send, what reaches the file or standard output,
// and how a cut, refused or mismatched answer ends.
#include <gtest/gtest.h>

#include <optional>

#include "tests/fake_service.h"

namespace ob {
std::vector<Command> events_commands();

namespace {

using namespace ob::fake;

// The output file of every case is "out".
struct Case {
  std::string name;
  std::string command;                        // "stream" or "download"
  std::optional<std::string> output = {};     // typed --output
  std::optional<std::string> existing = {};   // the file's content before the run
  bool held = false;                          // another run holds the existing file
  bool full = false;                          // writes fail as on a full disk
  bool gzip = false;
  std::vector<std::string> args = {"s-1"};
  std::vector<FakeAnswer> answers = {};
  Headers sent = {};
  std::string out = {};
  std::string err = {};                       // exactly, unless err_holds is set
  std::optional<std::string> err_holds = {};  // a part standard error must hold
  std::string failure = {};
  std::optional<std::string> file = {};       // the file's content after the run; none: absent
};

void RunCases(const std::vector<Case>& cases) {
  const std::vector<Command> tree = events_commands();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFiles files;
    if (c.existing && c.held) files.PutHeld("out", *c.existing);
    else if (c.existing) files.Put("out", *c.existing);
    if (c.full) files.FillDisk();
    const Command* cmd = FindCommand(tree, c.command);
    ASSERT_NE(cmd, nullptr);
    FakeService service;
    for (const FakeAnswer& a : c.answers) service.Queue(a);
    HandlerRun run(*cmd, service);
    run.Files(files);
    if (c.output) run.Flag("output", *c.output);
    if (c.gzip) run.Flag("gzip", "true");
    run.Args(c.args);
    Result result = run.Run();
    EXPECT_EQ(FailureText(result), c.failure);
    EXPECT_EQ(run.out(), c.out);
    if (c.err_holds) {
      EXPECT_NE(run.err().find(*c.err_holds), std::string::npos) << run.err();
    } else {
      EXPECT_EQ(run.err(), c.err);
    }
    EXPECT_EQ(files.Contents("out"), c.file);
    if (c.answers.empty()) {
      EXPECT_TRUE(service.requests.empty());
      continue;
    }
    ASSERT_EQ(service.requests.size(), 1u);
    const Request& req = service.requests.front();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.url, "https://orbalog.test/v3/events/" + c.command);
    EXPECT_FALSE(req.body);
    EXPECT_EQ(req.headers, c.sent);
    // The ranges count plain bytes, and the session and the path are for
    // the service's own host.
    EXPECT_FALSE(req.compress);
    EXPECT_EQ(req.origin_only, (std::vector<std::string>{"SESSIONID", "OUTPUT"}));
    EXPECT_EQ(req.token, kSession.token);
    EXPECT_EQ(req.project, kSession.space);
  }
}

FakeAnswer Body(std::vector<std::string> pieces, Headers headers = {}, std::optional<std::string> read_error = {}) {
  return FakeAnswer{.headers = std::move(headers), .pieces = std::move(pieces), .read_error = std::move(read_error)};
}

const std::string kUrl = "https://orbalog.test/v3/events/";

TEST_F(HandlerTest, Stream) {
  const Headers new_file = {{"SIZE", "0"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}};
  RunCases({
      {.name = "to standard output", .command = "stream", .output = "-", .answers = {Body({"[{\"a\":", "1}]"})},
       .sent = {{"SESSIONID", "s-1"}}, .out = "[{\"a\":1}]", .err = "\n"},
      {.name = "compressed as sent", .command = "stream", .output = "-", .gzip = true,
       .answers = {Body({"\x1f\x8b"})}, .sent = {{"Accept-Encoding", "gzip"}, {"SESSIONID", "s-1"}},
       .out = "\x1f\x8b", .err = "\n"},
      {.name = "to a new file", .command = "stream", .output = "out", .answers = {Body({"abc", "def"})},
       .sent = new_file, .err = "Start stream process writing to file out\n", .file = "abcdef"},
      {.name = "continues a file where it ends", .command = "stream", .output = "out", .existing = "abc",
       .answers = {Body({"def"}, {{"Content-Range", "bytes 3-5/6"}})},
       .sent = {{"SIZE", "3"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "Start stream process appending to file out\n", .file = "abcdef"},
      {.name = "a range that does not continue the file", .command = "stream", .output = "out", .existing = "abc",
       .answers = {Body({"abcdef"}, {{"Content-Range", "bytes 0-5/6"}})},
       .sent = {{"SIZE", "3"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "Start stream process appending to file out\n",
       .failure =
           "The service sent the data from byte 0, but the file already holds 3 bytes; the file was left unchanged.",
       .file = "abc"},
      // A file already whole takes no more data, whatever range comes with it.
      {.name = "data for a whole file", .command = "stream", .output = "out", .existing = "abcdef",
       .answers = {Body({"abcdef"}, {{"Content-Range", "bytes 0-5/6"}})},
       .sent = {{"SIZE", "6"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "Start stream process appending to file out\n",
       .failure =
           "The service sent the data from byte 0, but the file already holds 6 bytes; the file was left unchanged.",
       .file = "abcdef"},
      // The range counts plain bytes; what --gzip keeps is the coded body.
      {.name = "compressed, with a range of plain bytes", .command = "stream", .output = "out", .gzip = true,
       .answers = {Body({"\x1f\x8b\x08coded"}, {{"Content-Encoding", "gzip"}, {"Content-Range", "bytes 0-99/100"}})},
       .sent = {{"Accept-Encoding", "gzip"}, {"SIZE", "0"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "Start stream process writing to file out\n", .file = "\x1f\x8b\x08coded"},
      {.name = "a range that starts after the file's end", .command = "stream", .output = "out", .existing = "abc",
       .answers = {Body({"fgh"}, {{"Content-Range", "bytes 5-7/8"}})},
       .sent = {{"SIZE", "3"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "Start stream process appending to file out\n",
       .failure =
           "The service sent the data from byte 5, but the file already holds 3 bytes; the file was left unchanged.",
       .file = "abc"},
      {.name = "two ranges", .command = "stream", .output = "out", .existing = "abc",
       .answers = {Body({"def"}, {{"Content-Range", "bytes 3-5/6"}, {"Content-Range", "bytes 0-5/6"}})},
       .sent = {{"SIZE", "3"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "Start stream process appending to file out\n",
       .failure = "The service sent a range that does not add up (bytes 3-5/6, bytes 0-5/6); the file was left "
                  "unchanged.",
       .file = "abc"},
      // What arrived stays, so that the next run continues after it.
      {.name = "connection ends early", .command = "stream", .output = "out",
       .answers = {Body({"abcd"}, {{"Content-Range", "bytes 0-9/10"}})}, .sent = new_file,
       .err = "Start stream process writing to file out\n",
       .failure = "Get " + kUrl +
                  "stream: the connection ended after 4 of 10 bytes; run the same command again to continue",
       .file = "abcd"},
      {.name = "more than stated", .command = "stream", .output = "out",
       .answers = {Body({"abcdefgh"}, {{"Content-Range", "bytes 0-3/4"}})}, .sent = new_file,
       .err = "Start stream process writing to file out\n",
       .failure = "Get " + kUrl + "stream: the service sent more than the 4 bytes it stated; only those were written",
       .file = "abcd"},
      {.name = "read error", .command = "stream", .output = "-", .answers = {Body({"ab"}, {}, "connection reset")},
       .sent = {{"SESSIONID", "s-1"}}, .out = "ab", .err = "\n",
       .failure = "Get " + kUrl + "stream: connection reset"},
      // The reason alone is shown.
      {.name = "another status", .command = "stream", .output = "-", .answers = {Answer("no such session", 404)},
       .sent = {{"SESSIONID", "s-1"}}, .failure = "Not Found"},
      {.name = "not sent", .command = "stream", .output = "-", .answers = {Refused("Get " + kUrl + "stream")},
       .sent = {{"SESSIONID", "s-1"}}, .failure = "Get " + kUrl + "stream: connection refused"},
      // Another run holds the file: refused before anything is sent.
      {.name = "a file in use", .command = "stream", .output = "out", .existing = "abc", .held = true,
       .failure = "Another download or stream is using out; the file was left unchanged.", .file = "abc"},
      {.name = "no output", .command = "stream", .output = "",
       .failure = "CommandError: You must specify output file."},
      {.name = "no session", .command = "stream", .output = "-", .args = {},
       .failure = "CommandError: You must specify session ID."},
  });
}

TEST_F(HandlerTest, Download) {
  const Headers new_file = {{"SIZE", "0"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}};
  const Headers resume = {{"SIZE", "4"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}};
  const std::string kKept = "; the 4 bytes received were kept, run the same command again to continue";
  const std::string kNoStart =
      "The service did not say from which byte it sent the data, but the file already holds 4 bytes; the file was "
      "left unchanged.";
  const std::string kNoSense =
      "The service sent a range that does not add up (bytes 0-10/10); the file was left unchanged.";
  const std::string kPart =
      "Get " + kUrl + "download: the answer ended at byte 5 of 10; run the same command again to continue";
  const std::string kNoContinue =
      "The service sent the data from byte 0, but the file already holds 4 bytes; the file was left unchanged.";
  const Headers to_stdout = {{"SESSIONID", "s-1"}};
  const std::string message = "{\n  \"message\": \"no such session\"\n}\n";
  RunCases({
      {.name = "to a new file", .command = "download", .output = "out",
       .answers = {Body({"0123", "456789"}, {{"Content-Range", "bytes 0-9/10"}})}, .sent = new_file,
       .out = "Download Successfully\n", .err_holds = "10 B / 10 B [====================] 100%",
       .file = "0123456789"},
      {.name = "continues a file", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"456789"}, {{"Content-Range", "bytes 4-9/10"}})},
       .sent = {{"SIZE", "4"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}}, .out = "Download Successfully\n",
       .err_holds = "6 B / 6 B [====================] 100%", .file = "0123456789"},
      // The data alone on standard output; the line goes beside the display.
      {.name = "to standard output by default", .command = "download", .answers = {Body({"[1]"})}, .sent = to_stdout,
       .out = "[1]", .err_holds = "Download Successfully\n"},
      {.name = "nothing in the session", .command = "download", .output = "out",
       .answers = {Body({}, {{"Content-Range", "bytes */0"}})}, .sent = new_file, .out = "No events. \n",
       .err = "\n"},
      {.name = "a message instead of events", .command = "download", .output = "-",
       .answers = {Body({"no such session"}, {{"Content-Type", "text/plain"}})}, .sent = to_stdout, .out = message,
       .err = "\n"},
      // Most failures are written by the handler and returned as well.
      {.name = "a total that cannot be read", .command = "download", .output = "-",
       .answers = {Body({"x"}, {{"Content-Range", "bytes 0-0/*"}})}, .sent = to_stdout, .err = "OK\n",
       .failure = "OK"},
      {.name = "a range that does not continue the file", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"0123456789"}, {{"Content-Range", "bytes 0-9/10"}})},
       .sent = {{"SIZE", "4"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = kNoContinue + "\n", .failure = kNoContinue,
       .file = "0123"},
      {.name = "connection ends early", .command = "download", .output = "out",
       .answers = {Body({"0123"}, {{"Content-Range", "bytes 0-9/10"}})}, .sent = new_file,
       .err_holds = "4 B / 10 B [=======>------------]  40%",
       .failure = "Get " + kUrl +
                  "download: the connection ended after 4 of 10 bytes; run the same command again to continue",
       .file = "0123"},
      {.name = "read error", .command = "download", .output = "out",
       .answers = {Body({"0123"}, {{"Content-Range", "bytes 0-9/10"}}, "reset")}, .sent = new_file,
       .err_holds = "\nGet " + kUrl + "download: reset" + kKept + "\n",
       .failure = "Get " + kUrl + "download: reset" + kKept, .file = "0123"},
      // A resume appends only what is proven to start at the file's end.
      {.name = "a resume answered without a range", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"0123456789"})}, .sent = resume, .err_holds = kNoStart, .failure = kNoStart,
       .file = "0123"},
      {.name = "a range that cannot hold", .command = "download", .output = "out",
       .answers = {Body({"0123456789"}, {{"Content-Range", "bytes 0-10/10"}})}, .sent = new_file,
       .err_holds = kNoSense, .failure = kNoSense},
      {.name = "an honest part", .command = "download", .output = "out",
       .answers = {Body({"01234"}, {{"Content-Range", "bytes 0-4/10"}})}, .sent = new_file, .err_holds = kPart,
       .failure = kPart, .file = "01234"},
      {.name = "data for a whole file", .command = "download", .output = "out", .existing = "0123456789",
       .answers = {Body({"0123456789"}, {{"Content-Range", "bytes 0-9/10"}})},
       .sent = {{"SIZE", "10"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err_holds = "\nThe service sent the data from byte 0, but the file already holds 10 bytes; the file was left "
                    "unchanged.\n",
       .failure = "The service sent the data from byte 0, but the file already holds 10 bytes; the file was left "
                  "unchanged.",
       .file = "0123456789"},
      {.name = "a range that starts after the file's end", .command = "download", .output = "out",
       .existing = "0123", .answers = {Body({"6789"}, {{"Content-Range", "bytes 6-9/10"}})}, .sent = resume,
       .err = "The service sent the data from byte 6, but the file already holds 4 bytes; the file was left "
              "unchanged.\n",
       .failure = "The service sent the data from byte 6, but the file already holds 4 bytes; the file was left "
                  "unchanged.",
       .file = "0123"},
      {.name = "two ranges", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"456789"}, {{"Content-Range", "bytes 4-9/10"}, {"Content-Range", "bytes 0-9/10"}})},
       .sent = resume,
       .err = "The service sent a range that does not add up (bytes 4-9/10, bytes 0-9/10); the file was left "
              "unchanged.\n",
       .failure = "The service sent a range that does not add up (bytes 4-9/10, bytes 0-9/10); the file was left "
                  "unchanged.",
       .file = "0123"},
      // A whole file gets nothing more, however the service says so.
      {.name = "a whole file", .command = "download", .output = "out", .existing = "0123456789",
       .answers = {Body({}, {{"Content-Range", "bytes 10-9/10"}})},
       .sent = {{"SIZE", "10"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}}, .out = "Download Successfully\n",
       .err_holds = "0 B / 10 B", .file = "0123456789"},
      {.name = "a file that cannot be opened", .command = "download", .output = "out/x",
       .answers = {Body({"0"}, {{"Content-Range", "bytes 0-0/1"}})},
       .sent = {{"SIZE", "0"}, {"OUTPUT", "out/x"}, {"SESSIONID", "s-1"}},
       .err_holds = "\nopen out/x: No such file or directory\n", .failure = "open out/x: No such file or directory"},
      // Another status shows the service's message, then fails with the reason.
      {.name = "another status", .command = "download", .output = "-", .answers = {Answer("no such session", 404)},
       .sent = to_stdout, .out = message, .failure = "Not Found"},
      {.name = "another status, message cut", .command = "download", .output = "-",
       .answers = {FakeAnswer{.status = 404, .pieces = {"no"}, .read_error = "reset"}}, .sent = to_stdout,
       .err = "Not Found", .failure = "Not Found"},
      {.name = "exchange failed", .command = "download", .output = "-",
       .answers = {Refused("Get " + kUrl + "download")}, .sent = to_stdout,
       .err = "Get " + kUrl + "download: connection refused",
       .failure = "Get " + kUrl + "download: connection refused"},
      // An address that cannot be read is returned without being written first.
      {.name = "address that cannot be read", .command = "download", .output = "-",
       .answers = {FakeAnswer{
           .send_error = RequestError{RequestError::Kind::kBadAddress, "parse /v3: missing protocol scheme"}}},
       .sent = to_stdout, .failure = "parse /v3: missing protocol scheme"},
      {.name = "a file in use", .command = "download", .output = "out", .existing = "0123", .held = true,
       .err = "Another download or stream is using out; the file was left unchanged.",
       .failure = "Another download or stream is using out; the file was left unchanged.", .file = "0123"},
      {.name = "a full disk", .command = "download", .output = "out", .full = true,
       .answers = {Body({"0123"}, {{"Content-Range", "bytes 0-3/4"}})}, .sent = new_file,
       .err_holds = "write out: No space left on device\n", .failure = "write out: No space left on device",
       .file = ""},
      {.name = "no output", .command = "download", .output = "",
       .failure = "CommandError: You must specify output file."},
      {.name = "no session", .command = "download", .output = "-", .args = {},
       .failure = "CommandError: You must specify session ID."},
  });
}

}  // namespace
}  // namespace ob
