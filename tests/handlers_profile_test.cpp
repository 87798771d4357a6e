// The version-2 handlers against a fake service: profile validate, create,
// delete, list and show, and the two other commands that send a file as it
// lies on disk (setting create, trail send).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/fake_service.h"

namespace ob {
// Drives the version-2 commands with scripted answers and in-memory files. Uploads, delete, list
// and show go through RunHandlerCases, which compares request, output and failure. Validate sends
// nothing, so its tests build a HandlerRun themselves, look at standard output and standard error
// separately, and then read back the JSON file it wrote. The real profiles come from disk through
// TestData and are copied into MemoryFiles before a handler sees them.
std::vector<Command> profile_commands();
std::vector<Command> setting_commands();
std::vector<Command> trail_commands();

namespace {

using namespace ob::fake;
using enum FailureKind;

// Reads the whole file in binary mode, so that line endings stay as they are for the exact
// comparisons below. A file that cannot be opened gives an empty string, not an error.
std::string TestData(const std::string& name) {
  std::ifstream in(std::string(OB_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(HandlerTest, FileUploads) {
  const std::string file = "upload";
  // The odd spacing and the final newline are there to be kept: a handler that parsed the JSON and
  // wrote it anew would send other bytes.
  const std::string sent = "{\"raw\": \"bytes as they are\"}\n";
  const std::string missing = "missing";
  MemoryFiles files;
  files.Put(file, sent);
  // The three upload commands behave alike and differ in these values alone. The entries below are
  // filled by position, so the order of the members matters.
  struct Area {
    std::vector<Command> tree;
    const char* command;
    const char* resource;
    const char* no_file;
    const char* unreadable;  // before the path
  };
  const Area areas[] = {
      {profile_commands(), "profile create", "/v2/access", "CommandError: You must provide service profile file.",
       "Parsing your profile file ("},
      {setting_commands(), "setting create", "/v2/setting",
       "CommandError: You must provide service provider settings file.", "Parsing your settings file ("},
      {trail_commands(), "trail send", "/v2/trail", "CommandError: You must provide service log events file.",
       "Parsing your log file ("},
  };
  for (const Area& a : areas) {
    // The case names repeat for each command, so the trace is what tells which command a failure
    // belongs to.
    SCOPED_TRACE(a.command);
    const std::string url = std::string("https://orbalog.test") + a.resource;
    // In contrast to the version-3 commands, a refusal is reported with the answer's body: 409
    // with "name taken" gives "Failed: name taken", not "Failed: Conflict". A refused answer that
    // breaks off stays a service failure with the part that arrived, since the status has already
    // settled the outcome.
    RunHandlerCases(a.tree, {
        {.name = "sent unchanged", .command = a.command, .flags = {{"file", file}}, .answers = {Answer("{}")},
         .method = "POST", .url = url, .body = sent, .out = "Success\n"},
        {.name = "no file flag", .command = a.command, .kind = kInput, .failure = a.no_file},
        {.name = "unreadable file", .command = a.command, .flags = {{"file", missing}},
         .kind = kNotFound, .failure = std::string(a.unreadable) + missing + ") error"},
        // The service's own answer is the failure, as far as it arrived.
        {.name = "refused", .command = a.command, .flags = {{"file", file}}, .answers = {Answer("name taken", 409)},
         .method = "POST", .url = url, .body = sent, .kind = kService, .failure = "Failed: name taken"},
        {.name = "refused, answer cut", .command = a.command, .flags = {{"file", file}},
         .answers = {FakeAnswer{.status = 500, .pieces = {"half an ans"}, .read_error = "reset"}}, .method = "POST",
         .url = url, .body = sent, .kind = kService, .failure = "Failed: half an ans"},
        {.name = "not sent", .command = a.command, .flags = {{"file", file}}, .answers = {Refused("Post " + url)},
         .method = "POST", .url = url, .body = sent, .kind = kNetwork, .failure = "Post " + url + ": connection refused"},
    }, files);
  }
}

TEST_F(HandlerTest, ProfileDelete) {
  const std::string url = "https://orbalog.test/v2/access/svc-1";
  RunHandlerCases(profile_commands(), {
      {.name = "deleted", .command = "profile delete", .args = {"svc-1"}, .answers = {Answer("")}, .method = "DELETE",
       .url = url, .out = "Deleted successfully\n"},
      {.name = "no ID", .command = "profile delete",
       .kind = kInput, .failure = "CommandError: You must provide id or name of registered service."},
      {.name = "refused", .command = "profile delete", .args = {"svc-1"}, .answers = {Answer("no such service", 404)},
       .method = "DELETE", .url = url, .kind = kService, .failure = "Failed: no such service"},
      // The answer reaches the terminal: its escape sequences must not.
      {.name = "refused with control characters", .command = "profile delete", .args = {"svc-1"},
       .answers = {Answer("gone\x1b]0;title\x07\n\tnow \x1b[2J\xc2\x9b" "1m\r", 404)}, .method = "DELETE", .url = url,
       .kind = kService, .failure = "Failed: gone\\x1b]0;title\\x07\n\tnow \\x1b[2J\\u009b1m\\x0d"},
  });
}

TEST_F(HandlerTest, ProfileListAndShow) {
  // "created_at" is shown in the local zone: whole seconds, the fraction
  // and the milliseconds dropped.
  const std::string list_url = "https://orbalog.test/v2/access";
  // The first entry's time is in milliseconds with a fraction: 1765791296789.9 becomes 1765791296
  // seconds. The second entry is not an object, and the third lacks members and has a time that is
  // not a number.
  const std::string list =
      R"({"data":[{"id":"1","name":"a","request_host":"h","upstream_url":"u","created_at":1765791296789.9},)"
      R"("not an object",{"id":"2","created_at":"yesterday"}]})";
  // An entry that is not an object keeps its place as a blank row. Absent members and the unusable
  // time "yesterday" leave blank cells, so one bad value does not cost the rest of the list.
  const std::string list_table =
      "+----+------+--------------+--------------+---------------+\n"
      "| Id | Name | Request_host | Upstream_url | Created_at    |\n"
      "+----+------+--------------+--------------+---------------+\n"
      "| 1  | a    | h            | u            | at 1765791296 |\n"
      "|    |      |              |              |               |\n"
      "| 2  |      |              |              |               |\n"
      "+----+------+--------------+--------------+---------------+\n";
  const std::string show_url = "https://orbalog.test/v2/access/1";
  // Show prints one row per property. The answer in the show case has no upstream_url, and its row
  // stays with an empty value.
  const std::string show_table =
      "+--------------+---------------+\n"
      "| property     | value         |\n"
      "+--------------+---------------+\n"
      "| Id           | 1             |\n"
      "| Name         | a             |\n"
      "| Request_host | h             |\n"
      "| Upstream_url |               |\n"
      "| Created_at   | at 1765791296 |\n"
      "+--------------+---------------+\n";
  // The list is cut after 90 characters, which falls inside the first created_at number, after its
  // digits 176579129. Refusals take their text from the body, as for the uploads.
  RunHandlerCases(profile_commands(), {
      {.name = "list", .command = "profile list", .answers = {Answer(list)}, .method = "GET", .url = list_url,
       .out = list_table},
      {.name = "list refused", .command = "profile list", .answers = {Answer("denied", 403)}, .method = "GET",
       .url = list_url, .kind = kService, .failure = "Failed: denied"},
      // A 200 answer cut short is the request failure, not a table of what arrived.
      {.name = "list cut short", .command = "profile list",
       .answers = {FakeAnswer{.pieces = {list.substr(0, 90)}, .read_error = "reset"}}, .method = "GET",
       .url = list_url, .kind = kNetwork, .failure = "Get " + list_url + ": reset"},
      {.name = "show", .command = "profile show", .args = {"1"},
       .answers = {Answer(R"({"id":"1","name":"a","request_host":"h","created_at":1765791296789})")}, .method = "GET",
       .url = show_url, .out = show_table},
      {.name = "show without ID", .command = "profile show",
       .kind = kInput, .failure = "CommandError: You must provide id or name of registered service."},
      {.name = "show refused", .command = "profile show", .args = {"1"}, .answers = {Answer("gone", 410)},
       .method = "GET", .url = show_url, .kind = kService, .failure = "Failed: gone"},
      {.name = "show not sent", .command = "profile show", .args = {"1"}, .answers = {Refused("Get " + show_url)},
       .method = "GET", .url = show_url, .kind = kNetwork, .failure = "Get " + show_url + ": connection refused"},
  });
}

TEST_F(HandlerTest, ProfileValidate) {
  // A copy of full.json that gains the required list it lacks, so that the same profile can be
  // tested both failing and passing.
  std::string with_list = TestData("profiles/full.json");
  // Must match the text in full.json to the character, including the comma after which the new
  // member goes.
  const std::string second = "\"public_dns\": \"second.corvane.example\",";
  // Stops the test if the fixture has changed. Otherwise find would return npos, and the sum below
  // would wrap round to a wrong position.
  ASSERT_NE(with_list.find(second), std::string::npos);
  // The inserted member brings its own comma, so another member has to follow this place in
  // full.json for the result to be valid JSON.
  with_list.insert(with_list.find(second) + second.size(), "\"target_urls\": [],");
  // No dot in the folder's name: profile validate takes the first dot as the
  // start of the extension.
  MemoryFiles files;
  // All cases share these files, and what validate writes stays in them. No fromyaml.json is
  // stored here, so the one read back after the loop must come from the YAML case.
  files.PutFolder("profiles")
      .Put("profiles/full.json", TestData("profiles/full.json"))
      .Put("profiles/fromyaml.yaml", TestData("profiles/full.yaml"))
      .Put("profiles/complete.json", with_list)
      .Put("profiles/empty.json", "{}")
      .Put("profiles/broken.json", "{\"service_name\": ")
      .Put("profiles/other.txt", "service_name: x")
      .PutDevice("profiles/fifo.json")
      .PutFolder("profiles/folder.json")
      .Put("profiles/\x1b]0;title\x07.yaml", TestData("profiles/full.yaml"));
  // One run of validate. An empty file name means that the flag is not given at all.
  struct Case {
    const char* name;
    std::string file;
    std::string out;
    std::optional<FailureKind> kind;  // none for success
    std::string failure;  // kSilentFailure: failed, the reasons already on standard error
    // Says whether standard error must hold text; the wording is not compared. It is true in
    // exactly the cases that expect kSilentFailure.
    bool reasons_on_err;
  };
  // A valid YAML profile names the JSON file written beside it, a valid JSON profile just passes.
  // A missing file is kNotFound; a folder, a device and a bad name are kInput. The file other.txt
  // holds a service_name line, but its extension keeps it from being read, so it fails as
  // empty.json does. Control characters are escaped in the messages while the real name is used to
  // open the file: the title case finds its stored file and still prints \x1b and \x07.
  const Case cases[] = {
      {"valid YAML: its JSON form written beside it", "profiles/fromyaml.yaml",
       "OK\nValidation passed to: profiles/fromyaml.json\n", {}, "", false},
      {"valid JSON", "profiles/complete.json", "OK\nValidatiton passed!\n", {}, "", false},
      // The JSON form leaves out the YAML profile's empty list, which the
      // check then misses: an empty list is there, an absent one is not.
      {"JSON lacking a required list", "profiles/full.json", "", kInput, kSilentFailure, true},
      {"no file flag", "", "", kInput, "CommandError: You must provide service profile file.", false},
      {"two dots", "profiles/a.b.json", "", kInput, "Error: (profiles/a.b.json) is not a valid file name.", false},
      {"missing file", "profiles/none.json", "", kNotFound, "open profiles/none.json: No such file or directory", false},
      // A FIFO or a device would be read without end or wait for ever.
      {"not a regular file", "profiles/fifo.json", "", kInput, "profiles/fifo.json is not a regular file; it was not read.",
       false},
      {"folder", "profiles/folder.json", "", kInput, "read profiles/folder.json: Is a directory", false},
      {"required members missing", "profiles/empty.json", "", kInput, kSilentFailure, true},
      // A name's control characters would reach the terminal.
      {"control characters of a bad name", "profiles/\x1b[2J.a.json", "", kInput,
       "Error: (profiles/\\x1b[2J.a.json) is not a valid file name.", false},
      {"control characters of a missing file", "profiles/\x1b[2J.json", "", kNotFound,
       "open profiles/\\x1b[2J.json: No such file or directory", false},
      {"control characters of the JSON form's name", "profiles/\x1b]0;title\x07.yaml",
       "OK\nValidation passed to: profiles/\\x1b]0;title\\x07.json\n", {}, "", false},
      {"another extension reads as an empty profile", "profiles/other.txt", "", kInput, kSilentFailure, true},
  };
  // Kept in a variable because the pointer from FindCommand is used until the end of the test and
  // must not outlive the commands.
  const std::vector<Command> tree = profile_commands();
  const Command* cmd = FindCommand(tree, "profile validate");
  // The pointer is dereferenced below, so a failed lookup has to end the test here.
  ASSERT_NE(cmd, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;  // validate sends nothing
    // A new run per case keeps the output and errors of one case out of the next; the files are
    // the one thing carried over.
    HandlerRun run(*cmd, service);
    run.Files(files);
    // Leaving the flag out differs from giving it an empty value, and the "no file flag" case
    // needs the former.
    if (!c.file.empty()) run.Flag("file", c.file);
    Result result = run.Run();
    ExpectOutcome(result, c.kind, c.failure);
    EXPECT_EQ(run.out(), c.out);
    // Compares presence with presence, and prints the text itself when the two disagree.
    EXPECT_EQ(!run.err().empty(), c.reasons_on_err) << run.err();
    EXPECT_TRUE(service.requests.empty());
  }
  // The written form must equal full.json byte for byte, layout included, so full.yaml and
  // full.json have to be changed together.
  EXPECT_EQ(files.Contents("profiles/fromyaml.json"), TestData("profiles/full.json"));

  // Broken JSON stands outside the table because its message is not fixed here: the run must fail
  // and give some text, whatever the wording.
  FakeService service;
  HandlerRun run(*cmd, service);
  run.Files(files).Flag("file", "profiles/broken.json");
  Result result = run.Run();
  // Ends the test on an unexpected success, before error() is called on a result that holds none.
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().text.empty());
}

// The JSON form cannot be written: "OK" is already out, the failure names
// the file and the system's reason.
TEST_F(HandlerTest, ProfileValidateWriteFails) {
  MemoryFiles files;
  // The profile is stored before the disk is filled, so it can still be read and checked, and the
  // write of the JSON form is the step that fails.
  files.Put("fromyaml.yaml", TestData("profiles/full.yaml")).FillDisk();
  const std::vector<Command> tree = profile_commands();
  FakeService service;
  HandlerRun run(*FindCommand(tree, "profile validate"), service);
  run.Files(files).Flag("file", "fromyaml.yaml");
  Result result = run.Run();
  // A failed write has its own kind, kOutput, which sets it apart from a bad profile (kInput) and
  // a missing one (kNotFound).
  ExpectOutcome(result, FailureKind::kOutput, "write fromyaml.json: No space left on device");
  // The "Validation passed to" line must be absent: it would name a file that was not written.
  EXPECT_EQ(run.out(), "OK\n");
}

}  // namespace
}  // namespace ob
