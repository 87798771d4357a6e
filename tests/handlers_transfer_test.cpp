// The stream and download handlers against a fake service and files in
// memory: the headers they send, what reaches the file or standard output,
// and how a cut, refused or mismatched answer ends.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "commands/transfer_output.h"
#include "tests/fake_service.h"

namespace ob {
// Supplies both the stream and the download command, which RunCases looks up by name. It has to
// stay outside the unnamed namespace to refer to the function defined elsewhere in ob.
std::vector<Command> events_commands();

namespace {

// 100 bytes of "a" as gzip writes them.
const std::string kGzipOf100("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x4b\x4c\xa4\x3d\x00\x00\x64\x7a\x70\xaf\x64\x00\x00\x00", 24);

using namespace ob::fake;
using enum FailureKind;

// The output file of every case is "out".
struct Case {
  // The cases fill these fields with designated initializers, which C++ accepts only in
  // declaration order, so a field that is moved here breaks the lists below. The name appears in
  // the trace of a failed check.
  std::string name;
  std::string command;                        // "stream" or "download"
  // Unset and empty differ: unset leaves the flag untyped, which for download means standard
  // output, while "" types an empty value, which both commands refuse.
  std::optional<std::string> output = {};     // typed --output
  std::optional<std::string> existing = {};   // the file's content before the run
  // Has an effect only together with existing, since the held file is created from that content.
  bool held = false;                          // another run holds the existing file
  bool full = false;                          // writes fail as on a full disk
  bool gzip = false;
  // The default suits nearly every case; those about a missing session must set an empty list
  // explicitly.
  std::vector<std::string> args = {"s-1"};
  // Leaving this empty is itself an expectation: the run must end without sending a request, and
  // sent is then not looked at.
  std::vector<FakeAnswer> answers = {};
  // Compared as a whole with the request's headers, so an unexpected header fails the case just as
  // a missing one does.
  Headers sent = {};
  std::string out = {};
  std::string err = {};                       // exactly, unless err_holds is set
  std::optional<std::string> err_holds = {};  // a part standard error must hold
  std::optional<FailureKind> kind = {};       // the failure's kind; none for success
  std::string failure = {};
  std::optional<std::string> file = {};       // the file's content after the run; none: absent
  // Runs after existing, held and full have been applied, so it can add a record to a file that is
  // already there or make later operations on it fail.
  std::function<void(MemoryFiles&)> setup = {};  // more of the files before the run
  // Has three states: unset skips the check, "" demands that no record exists, and other text must
  // match the record exactly.
  std::optional<std::string> note = {};       // the record kept with "out" after the run
};

// Runs each case from start to finish on its own files and service, then checks the outcome, the
// two output streams, the file, its record and lastly the request. Nothing carries over between
// cases, so their order does not matter. A failed ASSERT returns from this function and skips the
// remaining cases, whereas a failed EXPECT lets them go on.
void RunCases(const std::vector<Case>& cases) {
  // Kept for the whole loop because cmd below is a pointer obtained from this list.
  const std::vector<Command> tree = events_commands();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFiles files;
    if (c.existing && c.held) files.PutHeld("out", *c.existing);
    else if (c.existing) files.Put("out", *c.existing);
    // Comes after the existing file is placed, so the starting content is there before writes
    // begin to fail.
    if (c.full) files.FillDisk();
    if (c.setup) c.setup(files);
    const Command* cmd = FindCommand(tree, c.command);
    // Has to be fatal, because cmd is dereferenced a few lines further on.
    ASSERT_NE(cmd, nullptr);
    FakeService service;
    for (const FakeAnswer& a : c.answers) service.Queue(a);
    HandlerRun run(*cmd, service);
    run.Files(files);
    // The flag is set only if the case types it; passing an empty string for an unset output would
    // turn the default into an input error.
    if (c.output) run.Flag("output", *c.output);
    if (c.gzip) run.Flag("gzip", "true");
    run.Args(c.args);
    Result result = run.Run();
    ExpectOutcome(result, c.kind, c.failure);
    EXPECT_EQ(run.out(), c.out);
    // Used where the progress display shares standard error with the messages: the case then pins
    // the one part that matters. The whole text is printed on failure, since a bare position would
    // not help.
    if (c.err_holds) {
      EXPECT_NE(run.err().find(*c.err_holds), std::string::npos) << run.err();
    } else {
      EXPECT_EQ(run.err(), c.err);
    }
    // Both sides are optional, so a case that gives no file content demands that "out" is absent
    // afterwards. An empty string means something else: the file exists and holds nothing.
    EXPECT_EQ(files.Contents("out"), c.file);
    if (c.note) {
      // Turns the "" of a case into nullopt before comparing, as an absent record is reported as
      // nullopt and not as empty text.
      EXPECT_EQ(files.Note("out"), c.note == "" ? std::nullopt : c.note);
    }
    // Refusals that must come before any exchange end here. The checks below read the first
    // request, which does not exist for them.
    if (c.answers.empty()) {
      EXPECT_TRUE(service.requests.empty());
      continue;
    }
    // Exactly one request, so a handler that retried or asked for the rest by itself would fail
    // the case. The check is fatal because front() on an empty list is undefined.
    ASSERT_EQ(service.requests.size(), 1u);
    const Request& req = service.requests.front();
    EXPECT_EQ(req.method, "GET");
    // The command's name doubles as the last part of the address, so a renamed command fails here
    // unless its address changes as well.
    EXPECT_EQ(req.url, "https://orbalog.test/v3/events/" + c.command);
    EXPECT_FALSE(req.body);
    EXPECT_EQ(req.headers, c.sent);
    // The ranges count plain bytes, and the session and the path are for
    // the service's own host.
    EXPECT_FALSE(req.compress);
    // Expected for every request, even one to standard output that carries no OUTPUT header: the
    // list names the headers to restrict, not those present.
    EXPECT_EQ(req.origin_only, (std::vector<std::string>{"SESSIONID", "OUTPUT"}));
    EXPECT_EQ(req.token, kSession.token);
    EXPECT_EQ(req.project, kSession.space);
  }
}

// Builds an answer without setting a status, so FakeAnswer's default applies; cases about another
// status use Answer or fill FakeAnswer themselves. Without read_error the body simply ends after
// its last piece. That lets a case tell a body that ends short of its range from a read that
// fails.
FakeAnswer Body(std::vector<std::string> pieces, Headers headers = {}, std::optional<std::string> read_error = {}) {
  return FakeAnswer{.headers = std::move(headers), .pieces = std::move(pieces), .read_error = std::move(read_error)};
}

// The command's name follows it, and network failures begin with "Get " and the full address.
// RunCases spells the same address out again, so a change has to be made in both places.
const std::string kUrl = "https://orbalog.test/v3/events/";

// Covers where the bytes go, when an existing file may be continued, and what remains after a
// failure. Stream returns its failures without writing them to standard error, so err holds at
// most the start line or the closing newline, unlike in download.
TEST_F(HandlerTest, Stream) {
  // What is sent when the file does not exist yet: a size of 0 and the output's name. With "-" as
  // output neither header is sent, only the session.
  const Headers new_file = {{"SIZE", "0"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}};
  // A range continues a file only if its first byte equals the file's size: with "abc" held, 3-5/6
  // is appended and gives 6 bytes, while 0-5/6 and 5-7/8 would repeat or skip data and are
  // refused. Two Content-Range headers are refused even though the first one alone would fit. In
  // "more than stated" the first piece fits the 4 bytes and the second brings the count to 8, so
  // the file returns to its length before the run. It was new, so it stays behind empty, not
  // absent.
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
       .kind = kService, .failure =
           "The service sent the data from byte 0, but the file already holds 3 bytes; the file was left unchanged.",
       .file = "abc"},
      // A file already whole takes no more data, whatever range comes with it.
      {.name = "data for a whole file", .command = "stream", .output = "out", .existing = "abcdef",
       .answers = {Body({"abcdef"}, {{"Content-Range", "bytes 0-5/6"}})},
       .sent = {{"SIZE", "6"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "Start stream process appending to file out\n",
       .kind = kService, .failure =
           "The service sent the data from byte 0, but the file already holds 6 bytes; the file was left unchanged.",
       .file = "abcdef"},
      // The range counts plain bytes; what --gzip keeps is the coded body
      // (100 bytes of "a", compressed), judged by what it decodes to.
      {.name = "compressed, with a range of plain bytes", .command = "stream", .output = "out", .gzip = true,
       .answers = {Body({kGzipOf100}, {{"Content-Encoding", "gzip"}, {"Content-Range", "bytes 0-99/100"}})},
       .sent = {{"Accept-Encoding", "gzip"}, {"SIZE", "0"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "Start stream process writing to file out\n", .file = kGzipOf100},
      {.name = "a range that starts after the file's end", .command = "stream", .output = "out", .existing = "abc",
       .answers = {Body({"fgh"}, {{"Content-Range", "bytes 5-7/8"}})},
       .sent = {{"SIZE", "3"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "Start stream process appending to file out\n",
       .kind = kService, .failure =
           "The service sent the data from byte 5, but the file already holds 3 bytes; the file was left unchanged.",
       .file = "abc"},
      {.name = "two ranges", .command = "stream", .output = "out", .existing = "abc",
       .answers = {Body({"def"}, {{"Content-Range", "bytes 3-5/6"}, {"Content-Range", "bytes 0-5/6"}})},
       .sent = {{"SIZE", "3"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "Start stream process appending to file out\n",
       .kind = kService, .failure = "The service sent a range that does not add up (bytes 3-5/6, bytes 0-5/6); the file was left "
                  "unchanged.",
       .file = "abc"},
      // What arrived stays, so that the next run continues after it.
      {.name = "connection ends early", .command = "stream", .output = "out",
       .answers = {Body({"abcd"}, {{"Content-Range", "bytes 0-9/10"}})}, .sent = new_file,
       .err = "Start stream process writing to file out\n",
       .kind = kNetwork, .failure = "Get " + kUrl +
                  "stream: the connection ended after 4 of 10 bytes; run the same command again to continue",
       .file = "abcd"},
      // Data that runs past its range proves what came before it wrong too.
      {.name = "more than stated", .command = "stream", .output = "out",
       .answers = {Body({"ab", "cdefgh"}, {{"Content-Range", "bytes 0-3/4"}})}, .sent = new_file,
       .err = "Start stream process writing to file out\n",
       .kind = kService, .failure = "Get " + kUrl +
                  "stream: the service sent more than the 4 bytes it stated; the file was put back as it was before "
                  "this run",
       .file = ""},
      {.name = "read error", .command = "stream", .output = "-", .answers = {Body({"ab"}, {}, "connection reset")},
       .sent = {{"SESSIONID", "s-1"}}, .out = "ab", .err = "\n",
       .kind = kNetwork, .failure = "Get " + kUrl + "stream: connection reset"},
      // The reason alone is shown.
      {.name = "another status", .command = "stream", .output = "-", .answers = {Answer("no such session", 404)},
       .sent = {{"SESSIONID", "s-1"}}, .kind = kService, .failure = "Not Found"},
      {.name = "not sent", .command = "stream", .output = "-", .answers = {Refused("Get " + kUrl + "stream")},
       .sent = {{"SESSIONID", "s-1"}}, .kind = kNetwork, .failure = "Get " + kUrl + "stream: connection refused"},
      // Another run holds the file: refused before anything is sent.
      {.name = "a file in use", .command = "stream", .output = "out", .existing = "abc", .held = true,
       .kind = kBusy, .failure = "Another download or stream is using out; the file was left unchanged.", .file = "abc"},
      {.name = "no output", .command = "stream", .output = "",
       .kind = kInput, .failure = "CommandError: You must specify output file."},
      {.name = "no session", .command = "stream", .output = "-", .args = {},
       .kind = kInput, .failure = "CommandError: You must specify session ID."},
  });
}

// Takes the same range rules as stream and adds the progress display, the closing messages and the
// service's own message. The cases also fix which stream each text goes to, since standard output
// may be carrying the data.
TEST_F(HandlerTest, Download) {
  const Headers new_file = {{"SIZE", "0"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}};
  // SIZE is the length of the "0123" already in the file, which is also the first byte the answer
  // has to start from.
  const Headers resume = {{"SIZE", "4"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}};
  // Follows the read error's own text. The 4 bytes are the "0123" that arrived before the failure,
  // and the case expects them in the file.
  const std::string kKept = "; the 4 bytes received were kept, run the same command again to continue";
  // For a resume answered without Content-Range. The body in that case is the full "0123456789",
  // so appending it unasked would leave 14 bytes with the first four repeated.
  const std::string kNoStart =
      "The service did not say from which byte it sent the data, but the file already holds 4 bytes; the file was "
      "left unchanged.";
  // Positions count from 0, so a total of 10 ends at byte 9; a range whose last byte is 10
  // contradicts its own total.
  const std::string kNoSense =
      "The service sent a range that does not add up (bytes 0-10/10); the file was left unchanged.";
  // The range 0-4/10 promises 5 bytes and all 5 arrive, so nothing was cut and the failure counts
  // as the service's, not the network's. It is still a failure, as the session has 10 bytes, but
  // the 5 stay for the next run.
  const std::string kPart =
      "Get " + kUrl + "download: the answer ended at byte 5 of 10; run the same command again to continue";
  // Expected twice in its case, because download both writes this failure, with a newline, and
  // returns it.
  const std::string kNoContinue =
      "The service sent the data from byte 0, but the file already holds 4 bytes; the file was left unchanged.";
  // Without a file there is nothing to resume, so neither SIZE nor OUTPUT is sent.
  const Headers to_stdout = {{"SESSIONID", "s-1"}};
  // A plain-text answer is wrapped in an indented JSON object before it is shown. The cases for a
  // text/plain body and for status 404 expect the same text.
  const std::string message = "{\n  \"message\": \"no such session\"\n}\n";
  // The display counts the bytes of this run, not of the file: a resume from 4 to 10 shows 6 B / 6
  // B. Its bar is 20 cells wide, so 4 of 10 bytes fill 8 cells, seven "=" and the ">". Cases
  // without a file value expect that "out" was never left behind, as with an empty session, a
  // message instead of events or an impossible range. On a full disk the file does exist, but
  // empty. The range 10-9/10 is an empty one at the end of a complete file and counts as success.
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
      {.name = "a message instead of events", .command = "download", .output = "out",
       .answers = {Body({"no such session"}, {{"Content-Type", "text/plain"}})}, .sent = new_file, .out = message,
       .err = "\n"},
      // With the data on standard output, every message goes to standard error.
      {.name = "a message instead of events, data on standard output", .command = "download", .output = "-",
       .answers = {Body({"no such session"}, {{"Content-Type", "text/plain"}})}, .sent = to_stdout,
       .err = message + "\n"},
      // Most failures are written by the handler and returned as well.
      {.name = "a total that cannot be read", .command = "download", .output = "-",
       .answers = {Body({"x"}, {{"Content-Range", "bytes 0-0/*"}})}, .sent = to_stdout, .err = "OK\n",
       .kind = kService, .failure = "OK"},
      {.name = "a range that does not continue the file", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"0123456789"}, {{"Content-Range", "bytes 0-9/10"}})},
       .sent = {{"SIZE", "4"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = kNoContinue + "\n", .kind = kService, .failure = kNoContinue,
       .file = "0123"},
      {.name = "connection ends early", .command = "download", .output = "out",
       .answers = {Body({"0123"}, {{"Content-Range", "bytes 0-9/10"}})}, .sent = new_file,
       .err_holds = "4 B / 10 B [=======>------------]  40%",
       .kind = kNetwork, .failure = "Get " + kUrl +
                  "download: the connection ended after 4 of 10 bytes; run the same command again to continue",
       .file = "0123"},
      {.name = "read error", .command = "download", .output = "out",
       .answers = {Body({"0123"}, {{"Content-Range", "bytes 0-9/10"}}, "reset")}, .sent = new_file,
       .err_holds = "\nGet " + kUrl + "download: reset" + kKept + "\n",
       .kind = kNetwork, .failure = "Get " + kUrl + "download: reset" + kKept, .file = "0123"},
      // A resume appends only what is proven to start at the file's end.
      {.name = "a resume answered without a range", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"0123456789"})}, .sent = resume, .err_holds = kNoStart, .kind = kService, .failure = kNoStart,
       .file = "0123"},
      {.name = "a range that cannot hold", .command = "download", .output = "out",
       .answers = {Body({"0123456789"}, {{"Content-Range", "bytes 0-10/10"}})}, .sent = new_file,
       .err_holds = kNoSense, .kind = kService, .failure = kNoSense},
      {.name = "an honest part", .command = "download", .output = "out",
       .answers = {Body({"01234"}, {{"Content-Range", "bytes 0-4/10"}})}, .sent = new_file, .err_holds = kPart,
       .kind = kService, .failure = kPart, .file = "01234"},
      {.name = "data for a whole file", .command = "download", .output = "out", .existing = "0123456789",
       .answers = {Body({"0123456789"}, {{"Content-Range", "bytes 0-9/10"}})},
       .sent = {{"SIZE", "10"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "The service sent the data from byte 0, but the file already holds 10 bytes; the file was left "
              "unchanged.\n",
       .kind = kService, .failure = "The service sent the data from byte 0, but the file already holds 10 bytes; the file was left "
                  "unchanged.",
       .file = "0123456789"},
      {.name = "a range that starts after the file's end", .command = "download", .output = "out",
       .existing = "0123", .answers = {Body({"6789"}, {{"Content-Range", "bytes 6-9/10"}})}, .sent = resume,
       .err = "The service sent the data from byte 6, but the file already holds 4 bytes; the file was left "
              "unchanged.\n",
       .kind = kService, .failure = "The service sent the data from byte 6, but the file already holds 4 bytes; the file was left "
                  "unchanged.",
       .file = "0123"},
      {.name = "two ranges", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"456789"}, {{"Content-Range", "bytes 4-9/10"}, {"Content-Range", "bytes 0-9/10"}})},
       .sent = resume,
       .err = "The service sent a range that does not add up (bytes 4-9/10, bytes 0-9/10); the file was left "
              "unchanged.\n",
       .kind = kService, .failure = "The service sent a range that does not add up (bytes 4-9/10, bytes 0-9/10); the file was left "
                  "unchanged.",
       .file = "0123"},
      // A whole file gets nothing more, however the service says so.
      // ... and no display is drawn for it.
      {.name = "a whole file", .command = "download", .output = "out", .existing = "0123456789",
       .answers = {Body({}, {{"Content-Range", "bytes 10-9/10"}})},
       .sent = {{"SIZE", "10"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .out = "The file out already holds all 10 bytes of this session.\nDownload Successfully\n", .err = "\n",
       .file = "0123456789"},
      // A folder that is not there: one message, before anything is asked.
      {.name = "a file in a missing folder", .command = "download", .output = "out/x",
       .kind = kNotFound, .failure = "open out/x: No such file or directory"},
      // Another status shows the service's message, then fails with the reason.
      {.name = "another status", .command = "download", .output = "out", .answers = {Answer("no such session", 404)},
       .sent = new_file, .out = message, .kind = kService, .failure = "Not Found"},
      {.name = "another status, data on standard output", .command = "download", .output = "-",
       .answers = {Answer("no such session", 404)}, .sent = to_stdout, .err = message, .kind = kService, .failure = "Not Found"},
      {.name = "another status, message cut", .command = "download", .output = "-",
       .answers = {FakeAnswer{.status = 404, .pieces = {"no"}, .read_error = "reset"}}, .sent = to_stdout,
       .err = "Not Found", .kind = kService, .failure = "Not Found"},
      {.name = "exchange failed", .command = "download", .output = "-",
       .answers = {Refused("Get " + kUrl + "download")}, .sent = to_stdout,
       .err = "Get " + kUrl + "download: connection refused",
       .kind = kNetwork, .failure = "Get " + kUrl + "download: connection refused"},
      // An address that cannot be read is returned without being written first.
      {.name = "address that cannot be read", .command = "download", .output = "-",
       .answers = {FakeAnswer{
           .send_error = RequestError{RequestError::Kind::kBadAddress, "parse /v3: missing protocol scheme"}}},
       .sent = to_stdout, .kind = kInput, .failure = "parse /v3: missing protocol scheme"},
      {.name = "a file in use", .command = "download", .output = "out", .existing = "0123", .held = true,
       .err = "Another download or stream is using out; the file was left unchanged.",
       .kind = kBusy, .failure = "Another download or stream is using out; the file was left unchanged.", .file = "0123"},
      {.name = "a full disk", .command = "download", .output = "out", .full = true,
       .answers = {Body({"0123"}, {{"Content-Range", "bytes 0-3/4"}})}, .sent = new_file,
       .err_holds = "write out: No space left on device\n", .kind = kOutput, .failure = "write out: No space left on device",
       .file = ""},
      {.name = "no output", .command = "download", .output = "",
       .kind = kInput, .failure = "CommandError: You must specify output file."},
      {.name = "no session", .command = "download", .output = "-", .args = {},
       .kind = kInput, .failure = "CommandError: You must specify session ID."},
  });
}

// What a file is kept with: the session (and total) it was written for. A
// run for another session, or an answer for another total, is refused
// before a byte is written; a file without a record is continued as before
// and gets one.
TEST_F(HandlerTest, TransfersKeepTheirSession) {
  // The size sent depends only on the file's content; a record with the file adds no header.
  const Headers resume = {{"SIZE", "4"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}};
  const Headers new_file = {{"SIZE", "0"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}};
  // The record that a complete or resumed transfer of the 10-byte session should leave, and also
  // the one placed beforehand for a file that may be continued.
  const std::string of_s1 = RecordText({"s-1", 10});
  // Same total but another session, so that a refusal can only come from the session's name.
  const std::string of_s2 = RecordText({"s-2", 10});
  // Expected before any request, because the record alone is enough to tell that the file belongs
  // to another session.
  const std::string foreign =
      "The file out holds data of session s-2, not of session s-1; it was left unchanged. Name another file, or "
      "remove this one to start afresh.";
  // This mismatch shows only once the service has answered with its total, so a request is
  // expected here, unlike for a foreign session.
  const std::string other_total =
      "The file out was written for the 10 bytes of session s-1, but the service now states 12 bytes; it was left "
      "unchanged. Remove it and run the command again to start afresh.";
  // Makes a setup function that attaches the given record to "out". The inner lambda captures the
  // text by value, as it runs in RunCases long after this call has returned.
  auto noted = [](std::string note) { return [note](MemoryFiles& f) { f.PutNote("out", note); }; };
  // In "another total" the range 4-11/12 is sound in itself and starts at the file's end, so
  // nothing but the recorded 10 can refuse it. The refused cases also check that the old record is
  // still in place. When no total is stated the record holds -1, which keeps it apart from a
  // session of 0 bytes. Download writes each refusal to standard error and stream only returns it,
  // hence the differing err values.
  RunCases({
      {.name = "a new file gets its record", .command = "download", .output = "out",
       .answers = {Body({"0123456789"}, {{"Content-Range", "bytes 0-9/10"}})}, .sent = new_file,
       .out = "Download Successfully\n", .err_holds = "100%", .file = "0123456789", .note = of_s1},
      {.name = "a total not stated is recorded as such", .command = "stream", .output = "out",
       .answers = {Body({"abc"})}, .sent = new_file, .err = "Start stream process writing to file out\n",
       .file = "abc", .note = RecordText({"s-1", -1})},
      {.name = "a file without a record is continued and gets one", .command = "download", .output = "out",
       .existing = "0123", .answers = {Body({"456789"}, {{"Content-Range", "bytes 4-9/10"}})}, .sent = resume,
       .out = "Download Successfully\n", .err_holds = "100%", .file = "0123456789", .note = of_s1},
      {.name = "its own session continues", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"456789"}, {{"Content-Range", "bytes 4-9/10"}})}, .sent = resume,
       .out = "Download Successfully\n", .err_holds = "100%", .file = "0123456789", .setup = noted(of_s1),
       .note = of_s1},
      // Refused before anything is asked.
      {.name = "another session's file, download", .command = "download", .output = "out", .existing = "0123",
       .err = foreign, .kind = kInput, .failure = foreign, .file = "0123", .setup = noted(of_s2), .note = of_s2},
      {.name = "another session's file, stream", .command = "stream", .output = "out", .existing = "0123",
       .kind = kInput, .failure = foreign, .file = "0123", .setup = noted(of_s2), .note = of_s2},
      {.name = "another total", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"45678901"}, {{"Content-Range", "bytes 4-11/12"}})}, .sent = resume,
       .err = other_total + "\n", .kind = kInput, .failure = other_total, .file = "0123", .setup = noted(of_s1),
       .note = of_s1},
      {.name = "another total, whole file", .command = "stream", .output = "out", .existing = "0123456789",
       .answers = {Body({}, {{"Content-Range", "bytes */12"}})},
       .sent = {{"SIZE", "10"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "Start stream process appending to file out\n", .kind = kInput, .failure = other_total, .file = "0123456789",
       .setup = noted(of_s1), .note = of_s1},
      // A file system without records: continued as before.
      {.name = "no records kept", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"456789"}, {{"Content-Range", "bytes 4-9/10"}})}, .sent = resume,
       .out = "Download Successfully\n", .err_holds = "100%", .file = "0123456789",
       .setup = [](MemoryFiles& f) { f.NoNotes(); }, .note = ""},
  });
}

// Where the output is not a plain file of its own: a device is written
// without a lock and gets no record; a file that is standard output itself
// sends every message to standard error; a file whose facts cannot be read,
// or that fails to close, fails the run.
TEST_F(HandlerTest, TransferOutputsOfOtherKinds) {
  // Used by the failing close of a resumed file; the other cases start with a size of 0 or stop
  // before sending.
  const Headers resume = {{"SIZE", "4"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}};
  const Headers new_file = {{"SIZE", "0"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}};
  // Hides the constant of the same name and text outside the test; a new address has to be entered
  // here too.
  const std::string kUrl = "https://orbalog.test/v3/events/";
  // A device and a file that is standard output itself are both asked for with SIZE 0 and the name
  // as typed. When close fails, all 10 bytes are already in the file, yet the run must not report
  // success. After a cut, the read error comes first and decides the kind, and the close error is
  // joined on with "; ". In the last case the literal is split after \x9b because a hex escape
  // takes in every hex digit that follows, and "31" would become part of it.
  RunCases({
      {.name = "a device", .command = "download", .output = "out",
       .answers = {Body({"0123"}, {{"Content-Range", "bytes 0-3/4"}})}, .sent = new_file,
       .out = "Download Successfully\n", .err_holds = "100%", .setup = [](MemoryFiles& f) { f.PutSink("out"); },
       .note = ""},
      {.name = "standard output by another name", .command = "download", .output = "out",
       .answers = {Body({"0123"}, {{"Content-Range", "bytes 0-3/4"}})}, .sent = new_file,
       .err_holds = "Download Successfully\n", .file = "0123",
       .setup = [](MemoryFiles& f) { f.PutStandardOutput("out"); }},
      {.name = "standard output by another name, no events", .command = "download", .output = "out",
       .answers = {Body({}, {{"Content-Range", "bytes */0"}})}, .sent = new_file, .err = "No events. \n\n",
       .file = "", .setup = [](MemoryFiles& f) { f.PutStandardOutput("out"); }},
      {.name = "standard output by another name, a failure's message", .command = "download", .output = "out",
       .answers = {Answer("no such session", 404)}, .sent = new_file,
       .err = "{\n  \"message\": \"no such session\"\n}\n", .kind = kService, .failure = "Not Found", .file = "",
       .setup = [](MemoryFiles& f) { f.PutStandardOutput("out"); }},
      {.name = "facts that cannot be read", .command = "download", .output = "out", .existing = "0123",
       .err = "stat out: Input/output error", .kind = kOutput, .failure = "stat out: Input/output error", .file = "0123",
       .setup = [](MemoryFiles& f) { f.FailStat(); }},
      {.name = "a close that fails", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"456789"}, {{"Content-Range", "bytes 4-9/10"}})}, .sent = resume,
       .err_holds = "\nclose out: Input/output error\n", .kind = kOutput, .failure = "close out: Input/output error",
       .file = "0123456789", .setup = [](MemoryFiles& f) { f.FailClose(); }},
      {.name = "a close that fails after a cut", .command = "stream", .output = "out",
       .answers = {Body({"0123"}, {{"Content-Range", "bytes 0-9/10"}}, "reset")}, .sent = new_file,
       .err = "Start stream process writing to file out\n",
       .kind = kNetwork, .failure = "Get " + kUrl + "stream: reset; close out: Input/output error", .file = "0123",
       .setup = [](MemoryFiles& f) { f.FailClose(); }},
      // C1 controls are escaped like C0 ones, so that no terminal obeys them.
      {.name = "controls in a message", .command = "download", .output = "out",
       .answers = {Answer("a\x1b[2Jb\xc2\x9b" "31mc", 403)}, .sent = new_file,
       .out = "{\n  \"message\": \"a\\u001b[2Jb\\u009b31mc\"\n}\n", .kind = kService, .failure = "Forbidden"},
  });
}

// A body whose length disagrees with its range is refused before its first
// byte; coded or not, one that runs past its range leaves the file as it was.
TEST_F(HandlerTest, BodiesAgreeWithTheirRange) {
  // The cases here that resume "0123" all send this, so they differ only in how the body's length
  // relates to the range 4-9/10.
  const Headers resume = {{"SIZE", "4"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}};
  // Local copy of the address above, used for the message of the body that runs too long.
  const std::string kUrl = "https://orbalog.test/v3/events/";
  // Bytes 4 to 9 are 9 - 4 + 1 = 6 bytes, against a Content-Length of 10. Both numbers come from
  // the headers, so the refusal needs no byte of the body.
  const std::string disagrees =
      "The answer holds 10 bytes, but its range (bytes 4-9/10) holds 6; the file was left unchanged.";
  // Shared by both commands: download also writes it to standard error, while stream only returns
  // it after its start line. The file is neither cut down to 10 bytes nor taken as complete.
  const std::string longer = "The file out holds 12 bytes, more than the 10 bytes of this session; it was left unchanged.";
  RunCases({
      {.name = "a length that disagrees", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"0123456789"}, {{"Content-Range", "bytes 4-9/10"}, {"Content-Length", "10"}})},
       .sent = resume, .err = disagrees + "\n", .kind = kService, .failure = disagrees, .file = "0123"},
      // A coded body's length counts coded bytes: its decoded bytes are checked.
      {.name = "a coded body's length", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"456789"},
                        {{"Content-Range", "bytes 4-9/10"}, {"Content-Length", "30"}, {"Content-Encoding", "gzip"}})},
       .sent = resume, .out = "Download Successfully\n", .err_holds = "100%", .file = "0123456789"},
      {.name = "a chunked body's length is its framing's", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"456789"}, {{"Content-Range", "bytes 4-9/10"},
                                     {"Content-Length", "10"},
                                     {"Transfer-Encoding", "chunked"}})},
       .sent = resume, .out = "Download Successfully\n", .err_holds = "100%", .file = "0123456789"},
      {.name = "runs past its range", .command = "download", .output = "out", .existing = "0123",
       .answers = {Body({"4567", "89ab"}, {{"Content-Range", "bytes 4-9/10"}})}, .sent = resume,
       .err_holds = "the service sent more than the 6 bytes it stated; the file was put back as it was before this run",
       .kind = kService, .failure = "Get " + kUrl +
                  "download: the service sent more than the 6 bytes it stated; the file was put back as it was "
                  "before this run",
       .file = "0123"},
      {.name = "a file longer than the total, download", .command = "download", .output = "out",
       .existing = "0123456789ab", .answers = {Body({}, {{"Content-Range", "bytes */10"}})},
       .sent = {{"SIZE", "12"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}}, .err = longer + "\n",
       .kind = kInput, .failure = longer, .file = "0123456789ab"},
      {.name = "a file longer than the total, stream", .command = "stream", .output = "out",
       .existing = "0123456789ab", .answers = {Body({}, {{"Content-Range", "bytes */10"}})},
       .sent = {{"SIZE", "12"}, {"OUTPUT", "out"}, {"SESSIONID", "s-1"}},
       .err = "Start stream process appending to file out\n", .kind = kInput, .failure = longer, .file = "0123456789ab"},
  });
}

}  // namespace
}  // namespace ob
