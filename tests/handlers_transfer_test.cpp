// The stream and download handlers against a fake service, writing into a
// directory of their own: the headers they send, what reaches the file or
// standard output, and how a cut, refused or mismatched answer ends.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "tests/fake_service.h"

namespace ob {
std::vector<Command> events_commands();

namespace {

using namespace ob::fake;
namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Case {
  std::string name;
  std::string command;                 // "stream" or "download"
  std::optional<std::string> output;   // typed --output; "@" is the test's file
  std::optional<std::string> existing; // the file's content before the run
  std::vector<FakeAnswer> answers;
  Headers sent;                        // "@" stands for the file's path
  std::string out;
  std::string err;                     // exactly, "@" for the path; "~text": holds text
  std::string failure;
  std::optional<std::string> file;     // the file's content after the run
  std::vector<std::string> args = {"s-1"};
  bool gzip = false;
};

class TransferHandlerTest : public HandlerTest {
 protected:
  void SetUp() override {
    char name[] = "/tmp/ob-transfer-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Subst(const std::string& text) const {
    std::string out;
    for (char c : text) {
      if (c == '@') out += path_;
      else out += c;
    }
    return out;
  }

  void Run(const std::vector<Case>& cases) {
    const std::vector<Command> tree = events_commands();
    int n = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      path_ = dir_ + "/out" + std::to_string(n++);
      if (c.existing) std::ofstream(path_, std::ios::binary) << *c.existing;
      const Command* cmd = FindCommand(tree, c.command);
      ASSERT_NE(cmd, nullptr);
      FakeService service;
      for (const FakeAnswer& a : c.answers) service.Queue(a);
      HandlerRun run(*cmd, service);
      if (c.output) run.Flag("output", Subst(*c.output));
      if (c.gzip) run.Flag("gzip", "true");
      run.Args(c.args);
      Result result = run.Run();
      EXPECT_EQ(FailureText(result), Subst(c.failure));
      EXPECT_EQ(run.out(), c.out);
      if (c.err.starts_with("~")) {
        EXPECT_NE(run.err().find(Subst(c.err.substr(1))), std::string::npos) << run.err();
      } else {
        EXPECT_EQ(run.err(), Subst(c.err));
      }
      if (c.file) {
        EXPECT_EQ(ReadFile(path_), *c.file);
      } else {
        EXPECT_FALSE(fs::exists(path_));
      }
      if (c.answers.empty()) {
        EXPECT_TRUE(service.requests.empty());
        continue;
      }
      ASSERT_EQ(service.requests.size(), 1u);
      const Request& req = service.requests.front();
      EXPECT_EQ(req.method, "GET");
      EXPECT_EQ(req.url, "https://orbalog.test/v3/events/" + c.command);
      EXPECT_FALSE(req.body);
      Headers want;
      for (const auto& [k, v] : c.sent) want.emplace_back(k, Subst(v));
      EXPECT_EQ(req.headers, want);
      EXPECT_EQ(req.token, kSession.token);
      EXPECT_EQ(req.project, kSession.space);
    }
  }

  std::string dir_;
  std::string path_;
};

FakeAnswer Body(std::vector<std::string> pieces, Headers headers = {}, std::optional<std::string> read_error = {}) {
  return FakeAnswer{.headers = std::move(headers), .pieces = std::move(pieces), .read_error = std::move(read_error)};
}

const std::string kUrl = "https://orbalog.test/v3/events/";

TEST_F(TransferHandlerTest, Stream) {
  const Headers new_file = {{"SIZE", "0"}, {"OUTPUT", "@"}, {"SESSIONID", "s-1"}};
  Run({
      {"to standard output", "stream", "-", {}, {Body({"[{\"a\":", "1}]"})}, {{"SESSIONID", "s-1"}},
       "[{\"a\":1}]", "\n", ""},
      {"compressed as sent", "stream", "-", {}, {Body({"\x1f\x8b"})}, {{"Accept-Encoding", "gzip"}, {"SESSIONID", "s-1"}},
       "\x1f\x8b", "\n", "", {}, {"s-1"}, true},
      {"to a new file", "stream", "@", {}, {Body({"abc", "def"})}, new_file, "",
       "Start stream process writing to file @\n", "", "abcdef"},
      {"continues a file where it ends", "stream", "@", "abc", {Body({"def"}, {{"Content-Range", "bytes 3-5/6"}})},
       {{"SIZE", "3"}, {"OUTPUT", "@"}, {"SESSIONID", "s-1"}}, "", "Start stream process appending to file @\n", "",
       "abcdef"},
      {"a range that does not continue the file", "stream", "@", "abc",
       {Body({"abcdef"}, {{"Content-Range", "bytes 0-5/6"}})}, {{"SIZE", "3"}, {"OUTPUT", "@"}, {"SESSIONID", "s-1"}},
       "", "Start stream process appending to file @\n",
       "The service sent the data from byte 0, but the file already holds 3 bytes; the file was left unchanged.",
       "abc"},
      // What arrived stays, so that the next run continues after it.
      {"connection ends early", "stream", "@", {}, {Body({"abcd"}, {{"Content-Range", "bytes 0-9/10"}})}, new_file,
       "", "Start stream process writing to file @\n",
       "Get " + kUrl + "stream: the connection ended after 4 of 10 bytes; run the same command again to continue", "abcd"},
      {"more than stated", "stream", "@", {}, {Body({"abcdefgh"}, {{"Content-Range", "bytes 0-3/4"}})}, new_file, "",
       "Start stream process writing to file @\n",
       "Get " + kUrl + "stream: the service sent more than the 4 bytes it stated; only those were written", "abcd"},
      {"read error", "stream", "-", {}, {Body({"ab"}, {}, "connection reset")}, {{"SESSIONID", "s-1"}}, "ab", "\n",
       "Get " + kUrl + "stream: connection reset"},
      // The reason alone is shown.
      {"another status", "stream", "-", {}, {Answer("no such session", 404)}, {{"SESSIONID", "s-1"}}, "", "",
       "Not Found"},
      {"not sent", "stream", "-", {}, {Refused("Get " + kUrl + "stream")}, {{"SESSIONID", "s-1"}}, "", "",
       "Get " + kUrl + "stream: connection refused"},
      {"no output", "stream", "", {}, {}, {}, "", "", "CommandError: You must specify output file."},
      {"no session", "stream", "-", {}, {}, {}, "", "", "CommandError: You must specify session ID.", {}, {}},
  });
}

TEST_F(TransferHandlerTest, Download) {
  const Headers new_file = {{"SIZE", "0"}, {"OUTPUT", "@"}, {"SESSIONID", "s-1"}};
  const Headers resume = {{"SIZE", "4"}, {"OUTPUT", "@"}, {"SESSIONID", "s-1"}};
  const std::string kKept = "; the 4 bytes received were kept, run the same command again to continue";
  const std::string kNoStart =
      "The service did not say from which byte it sent the data, but the file already holds 4 bytes; the file was "
      "left unchanged.";
  const std::string kNoSense =
      "The service sent a range that does not add up (bytes 0-10/10); the file was left unchanged.";
  const std::string kPart =
      "Get " + kUrl + "download: the answer ended at byte 5 of 10; run the same command again to continue";
  const Headers to_stdout = {{"SESSIONID", "s-1"}};
  const std::string message = "{\n  \"message\": \"no such session\"\n}\n";
  Run({
      {"to a new file", "download", "@", {}, {Body({"0123", "456789"}, {{"Content-Range", "bytes 0-9/10"}})},
       new_file, "Download Successfully\n", "~10 B / 10 B [====================] 100%", "", "0123456789"},
      {"continues a file", "download", "@", "0123", {Body({"456789"}, {{"Content-Range", "bytes 4-9/10"}})},
       {{"SIZE", "4"}, {"OUTPUT", "@"}, {"SESSIONID", "s-1"}}, "Download Successfully\n",
       "~6 B / 6 B [====================] 100%", "", "0123456789"},
      // The data alone on standard output; the line goes beside the display.
      {"to standard output by default", "download", {}, {}, {Body({"[1]"})}, to_stdout, "[1]",
       "~Download Successfully\n", ""},
      {"nothing in the session", "download", "@", {}, {Body({}, {{"Content-Range", "bytes */0"}})}, new_file,
       "No events. \n", "\n", ""},
      {"a message instead of events", "download", "-", {},
       {Body({"no such session"}, {{"Content-Type", "text/plain"}})}, to_stdout, message, "\n", ""},
      // Most failures are written by the handler and returned as well.
      {"a total that cannot be read", "download", "-", {}, {Body({"x"}, {{"Content-Range", "bytes 0-0/*"}})},
       to_stdout, "", "OK\n", "OK"},
      {"a range that does not continue the file", "download", "@", "0123",
       {Body({"0123456789"}, {{"Content-Range", "bytes 0-9/10"}})},
       {{"SIZE", "4"}, {"OUTPUT", "@"}, {"SESSIONID", "s-1"}}, "",
       "The service sent the data from byte 0, but the file already holds 4 bytes; the file was left unchanged.\n",
       "The service sent the data from byte 0, but the file already holds 4 bytes; the file was left unchanged.",
       "0123"},
      {"connection ends early", "download", "@", {}, {Body({"0123"}, {{"Content-Range", "bytes 0-9/10"}})}, new_file,
       "",
       "~4 B / 10 B [=======>------------]  40%",
       "Get " + kUrl + "download: the connection ended after 4 of 10 bytes; run the same command again to continue",
       "0123"},
      {"read error", "download", "@", {}, {Body({"0123"}, {{"Content-Range", "bytes 0-9/10"}}, "reset")}, new_file, "",
       "~\nGet " + kUrl + "download: reset" + kKept + "\n", "Get " + kUrl + "download: reset" + kKept, "0123"},
      // A resume appends only what is proven to start at the file's end.
      {"a resume answered without a range", "download", "@", "0123", {Body({"0123456789"})}, resume, "",
       "~" + kNoStart, kNoStart, "0123"},
      {"a range that cannot hold", "download", "@", {}, {Body({"0123456789"}, {{"Content-Range", "bytes 0-10/10"}})},
       new_file, "", "~" + kNoSense, kNoSense},
      {"an honest part", "download", "@", {}, {Body({"01234"}, {{"Content-Range", "bytes 0-4/10"}})}, new_file, "",
       "~" + kPart, kPart, "01234"},
      // A whole file gets nothing more, however the service says so.
      {"a whole file", "download", "@", "0123456789", {Body({}, {{"Content-Range", "bytes 10-9/10"}})},
       {{"SIZE", "10"}, {"OUTPUT", "@"}, {"SESSIONID", "s-1"}}, "Download Successfully\n", "~0 B / 10 B", "",
       "0123456789"},
      {"a file that cannot be opened", "download", "@/x", {}, {Body({"0"}, {{"Content-Range", "bytes 0-0/1"}})},
       {{"SIZE", "0"}, {"OUTPUT", "@/x"}, {"SESSIONID", "s-1"}}, "", "~\nopen @/x: No such file or directory\n",
       "open @/x: No such file or directory"},
      // Another status shows the service's message, then fails with the reason.
      {"another status", "download", "-", {}, {Answer("no such session", 404)}, to_stdout, message, "",
       "Not Found"},
      {"another status, message cut", "download", "-", {},
       {FakeAnswer{.status = 404, .pieces = {"no"}, .read_error = "reset"}}, to_stdout, "", "Not Found", "Not Found"},
      {"exchange failed", "download", "-", {}, {Refused("Get " + kUrl + "download")}, to_stdout, "",
       "Get " + kUrl + "download: connection refused", "Get " + kUrl + "download: connection refused"},
      // An address that cannot be read is returned without being written first.
      {"address that cannot be read", "download", "-", {},
       {FakeAnswer{.send_error = RequestError{RequestError::Kind::kBadAddress, "parse /v3: missing protocol scheme"}}},
       to_stdout, "", "", "parse /v3: missing protocol scheme"},
      {"no output", "download", "", {}, {}, {}, "", "", "CommandError: You must specify output file."},
      {"no session", "download", "-", {}, {}, {}, "", "", "CommandError: You must specify session ID.", {}, {}},
  });
}

}  // namespace
}  // namespace ob
