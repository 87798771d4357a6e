// The version-2 handlers against a fake service: profile validate, create,
// delete, list and show, and the two other commands that send a file as it
// lies on disk (setting create, trail send).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fake_service.h"

namespace ob {
std::vector<Command> profile_commands();
std::vector<Command> setting_commands();
std::vector<Command> trail_commands();

namespace {

using namespace ob::fake;
namespace fs = std::filesystem;

// A directory of its own under /tmp (no dot in its path: profile validate
// takes the first dot as the start of the extension), removed afterwards.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/ob-handlers-XXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name, const std::string& content) const {
    std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TestData(const std::string& name) { return ReadFile(std::string(OB_TEST_DATA) + "/" + name); }

TEST_F(HandlerTest, FileUploads) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string file = dir.File("upload", "{\"raw\": \"bytes as they are\"}\n");
  const std::string missing = dir.path() + "/missing";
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
    SCOPED_TRACE(a.command);
    const std::string url = std::string("https://orbalog.test") + a.resource;
    const std::string sent = ReadFile(file);
    RunHandlerCases(a.tree, {
        {"sent unchanged", a.command, {{"file", file}}, "", {Answer("{}")}, "POST", url, sent, "Success\n", ""},
        {"no file flag", a.command, {}, "", {}, "", "", "", "", a.no_file},
        {"unreadable file", a.command, {{"file", missing}}, "", {}, "", "", "", "",
         std::string(a.unreadable) + missing + ") error"},
        // The service's own answer is the failure, as far as it arrived.
        {"refused", a.command, {{"file", file}}, "", {Answer("name taken", 409)}, "POST", url, sent, "",
         "Failed: name taken"},
        {"refused, answer cut", a.command, {{"file", file}}, "",
         {FakeAnswer{.status = 500, .pieces = {"half an ans"}, .read_error = "reset"}}, "POST", url, sent, "",
         "Failed: half an ans"},
        {"not sent", a.command, {{"file", file}}, "", {Refused("Post " + url)}, "POST", url, sent, "",
         "Post " + url + ": connection refused"},
    });
  }
}

TEST_F(HandlerTest, ProfileDelete) {
  const std::string url = "https://orbalog.test/v2/access/svc-1";
  RunHandlerCases(profile_commands(), {
      {"deleted", "profile delete", {}, "", {Answer("")}, "DELETE", url, "<none>", "Deleted successfully\n", "",
       {}, {"svc-1"}},
      {"no ID", "profile delete", {}, "", {}, "", "", "", "",
       "CommandError: You must provide id or name of registered service."},
      {"refused", "profile delete", {}, "", {Answer("no such service", 404)}, "DELETE", url, "<none>", "",
       "Failed: no such service", {}, {"svc-1"}},
      // The answer reaches the terminal: its escape sequences must not.
      {"refused with control characters", "profile delete", {}, "",
       {Answer("gone\x1b]0;title\x07\n\tnow \x1b[2J\xc2\x9b" "1m\r", 404)}, "DELETE", url, "<none>", "",
       "Failed: gone\\x1b]0;title\\x07\n\tnow \\x1b[2J\\u009b1m\\x0d", {}, {"svc-1"}},
  });
}

TEST_F(HandlerTest, ProfileListAndShow) {
  // "created_at" is shown in the local zone.
  const char* saved_tz = getenv("TZ");
  const std::string saved = saved_tz ? saved_tz : "";
  setenv("TZ", "UTC", 1);
  tzset();

  const std::string list_url = "https://orbalog.test/v2/access";
  const std::string list =
      R"({"data":[{"id":"1","name":"a","request_host":"h","upstream_url":"u","created_at":1765791296789.9},)"
      R"("not an object",{"id":"2","created_at":"yesterday"}]})";
  const std::string list_table =
      "+----+------+--------------+--------------+-------------------------------+\n"
      "| Id | Name | Request_host | Upstream_url | Created_at                    |\n"
      "+----+------+--------------+--------------+-------------------------------+\n"
      "| 1  | a    | h            | u            | 2025-12-15 09:34:56 +0000 UTC |\n"
      "|    |      |              |              |                               |\n"
      "| 2  |      |              |              |                               |\n"
      "+----+------+--------------+--------------+-------------------------------+\n";
  const std::string show_url = "https://orbalog.test/v2/access/1";
  const std::string show_table =
      "+--------------+-------------------------------+\n"
      "| property     | value                         |\n"
      "+--------------+-------------------------------+\n"
      "| Id           | 1                             |\n"
      "| Name         | a                             |\n"
      "| Request_host | h                             |\n"
      "| Upstream_url |                               |\n"
      "| Created_at   | 2025-12-15 09:34:56 +0000 UTC |\n"
      "+--------------+-------------------------------+\n";
  RunHandlerCases(profile_commands(), {
      {"list", "profile list", {}, "", {Answer(list)}, "GET", list_url, "<none>", list_table, ""},
      {"list refused", "profile list", {}, "", {Answer("denied", 403)}, "GET", list_url, "<none>", "",
       "Failed: denied"},
      // A 200 answer cut short is the request failure, not a table of what arrived.
      {"list cut short", "profile list", {}, "", {FakeAnswer{.pieces = {list.substr(0, 90)}, .read_error = "reset"}},
       "GET", list_url, "<none>", "", "Get " + list_url + ": reset"},
      {"show", "profile show", {}, "", {Answer(R"({"id":"1","name":"a","request_host":"h","created_at":1765791296789})")},
       "GET", show_url, "<none>", show_table, "", {}, {"1"}},
      {"show without ID", "profile show", {}, "", {}, "", "", "", "",
       "CommandError: You must provide id or name of registered service."},
      {"show refused", "profile show", {}, "", {Answer("gone", 410)}, "GET", show_url, "<none>", "", "Failed: gone",
       {}, {"1"}},
      {"show not sent", "profile show", {}, "", {Refused("Get " + show_url)}, "GET", show_url, "<none>", "",
       "Get " + show_url + ": connection refused", {}, {"1"}},
  });

  if (saved_tz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(HandlerTest, ProfileValidate) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string json = dir.File("full.json", TestData("profiles/full.json"));
  const std::string yaml = dir.File("fromyaml.yaml", TestData("profiles/full.yaml"));
  std::string with_list = TestData("profiles/full.json");
  const std::string second = "\"public_dns\": \"second.corvane.example\",";
  ASSERT_NE(with_list.find(second), std::string::npos);
  with_list.insert(with_list.find(second) + second.size(), "\"target_urls\": [],");
  const std::string complete = dir.File("complete.json", with_list);
  const std::string empty = dir.File("empty.json", "{}");
  const std::string broken = dir.File("broken.json", "{\"service_name\": ");
  const std::string other = dir.File("other.txt", "service_name: x");
  const std::string two_dots = dir.path() + "/a.b.json";
  // Files that are not regular would be read without end or wait for ever.
  const std::string fifo = dir.path() + "/fifo.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = dir.path() + "/zero.json";
  fs::create_symlink("/dev/zero", zero);
  const std::string folder = dir.path() + "/folder.json";
  fs::create_directory(folder);
  const std::string link = dir.path() + "/link.json";
  fs::create_symlink(complete, link);
  struct Case {
    const char* name;
    std::string file;
    std::string out;
    std::string failure;  // kSilentFailure: failed, the reasons already on standard error
    bool reasons_on_err;
  };
  const Case cases[] = {
      {"valid YAML: its JSON form written beside it", yaml,
       "OK\nValidation passed to: " + dir.path() + "/fromyaml.json\n", "", false},
      {"valid JSON", complete, "OK\nValidatiton passed!\n", "", false},
      // The JSON form leaves out the YAML profile's empty list, which the
      // check then misses: an empty list is there, an absent one is not.
      {"JSON lacking a required list", json, "", kSilentFailure, true},
      {"no file flag", "", "", "CommandError: You must provide service profile file.", false},
      {"two dots", two_dots, "", "Error: (" + two_dots + ") is not a valid file name.", false},
      {"missing file", dir.path() + "/none.json", "", "open " + dir.path() + "/none.json: No such file or directory",
       false},
      {"FIFO", fifo, "", fifo + " is not a regular file; it was not read.", false},
      {"link to a device", zero, "", zero + " is not a regular file; it was not read.", false},
      {"folder", folder, "", "read " + folder + ": Is a directory", false},
      {"link to a regular file", link, "OK\nValidatiton passed!\n", "", false},
      {"required members missing", empty, "", kSilentFailure, true},
      {"another extension reads as an empty profile", other, "", kSilentFailure, true},
  };
  const std::vector<Command> tree = profile_commands();
  const Command* cmd = FindCommand(tree, "profile validate");
  ASSERT_NE(cmd, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;  // validate sends nothing
    HandlerRun run(*cmd, service);
    if (!c.file.empty()) run.Flag("file", c.file);
    Result result = run.Run();
    EXPECT_EQ(FailureText(result), c.failure);
    EXPECT_EQ(run.out(), c.out);
    EXPECT_EQ(!run.err().empty(), c.reasons_on_err) << run.err();
    EXPECT_TRUE(service.requests.empty());
  }
  EXPECT_EQ(ReadFile(dir.path() + "/fromyaml.json"), ReadFile(json));

  FakeService service;
  HandlerRun run(*cmd, service);
  run.Flag("file", broken);
  Result result = run.Run();
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().text.empty());
}

}  // namespace
}  // namespace ob
