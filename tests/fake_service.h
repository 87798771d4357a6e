// A stand-in for the service in handler tests: handlers send through a
// function that records each request and answers from a queue, so that
// every branch of a handler runs in-process, without a network.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/request.h"
#include "commands/command.h"
#include "i18n/i18n.h"
#include "tests/memory_files.h"

namespace ob::fake {

// One answer of the fake service: a status, headers and a body handed over
// in `pieces`; `read_error` (when set) comes after the pieces, as a
// connection that breaks mid-body. With `send_error` set the request fails
// before any answer.
struct FakeAnswer {
  long status = 200;
  Headers headers;
  std::vector<std::string> pieces;
  std::optional<std::string> read_error;
  std::optional<RequestError> send_error;
};

// A 200 answer whose body arrives in one piece.
inline FakeAnswer Answer(std::string body, long status = 200, Headers headers = {}) {
  return FakeAnswer{.status = status, .headers = std::move(headers), .pieces = {std::move(body)}};
}

class FakeResponse : public Response {
 public:
  explicit FakeResponse(FakeAnswer answer) : answer_(std::move(answer)) {}
  long Status() const override { return answer_.status; }
  std::string Header(std::string_view name) const override {
    auto values = HeaderValues(name);
    return values.empty() ? std::string() : values.front();
  }
  std::vector<std::string> HeaderValues(std::string_view name) const override {
    std::vector<std::string> values;
    for (const auto& [key, value] : answer_.headers) {
      if (key.size() == name.size() &&
          std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          })) {
        values.push_back(value);
      }
    }
    return values;
  }
  Headers AllHeaders() const override { return answer_.headers; }
  std::expected<bool, std::string> Read(std::string& chunk) override {
    if (next_ < answer_.pieces.size()) {
      chunk = answer_.pieces[next_++];
      return true;
    }
    if (answer_.read_error) return std::unexpected(*answer_.read_error);
    return false;
  }

 private:
  FakeAnswer answer_;
  std::size_t next_ = 0;
};

// Records the requests it is given and answers them in order; a request
// beyond the queued answers fails the test, and so does an answer still
// queued at the end, which the handler was expected to ask for.
class FakeService {
 public:
  FakeService() = default;
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;
  ~FakeService() {
    for (const FakeAnswer& a : answers_) {
      ADD_FAILURE() << "answer never asked for: status " << a.status
                    << (a.pieces.empty() ? std::string() : ", body " + a.pieces.front());
    }
  }

  void Queue(FakeAnswer answer) { answers_.push_back(std::move(answer)); }

  SendFunction Send() {
    return [this](Request req) -> std::expected<std::unique_ptr<Response>, RequestError> {
      requests.push_back(req);
      if (answers_.empty()) {
        ADD_FAILURE() << "unexpected request " << req.method << " " << req.url;
        return std::unexpected(RequestError{RequestError::Kind::kNotSent, "no answer queued"});
      }
      FakeAnswer answer = std::move(answers_.front());
      answers_.pop_front();
      if (answer.send_error) return std::unexpected(*answer.send_error);
      auto resp = std::make_unique<FakeResponse>(std::move(answer));
      std::string title = req.method.empty() ? "GET" : req.method;
      for (std::size_t i = 1; i < title.size(); ++i) title[i] = static_cast<char>(std::tolower(title[i]));
      resp->SetRequestName(title + " " + req.url);
      return resp;
    };
  }

  std::vector<Request> requests;

 private:
  std::deque<FakeAnswer> answers_;
};

inline const Session kSession{.endpoint = "https://orbalog.test",
                              .org = "org-guid-1",
                              .space = "space-guid-1",
                              .token = "bearer secret-token"};

// The command a path of words names in a registration function's tree
// ("session list"); fails the test when there is none.
inline const Command* FindCommand(const std::vector<Command>& tree, std::string_view path) {
  const std::vector<Command>* level = &tree;
  const Command* found = nullptr;
  while (!path.empty()) {
    std::size_t space = path.find(' ');
    std::string_view word = path.substr(0, space);
    path = space == std::string_view::npos ? std::string_view() : path.substr(space + 1);
    found = nullptr;
    for (const Command& c : *level) {
      if (c.name == word) found = &c;
    }
    if (!found) {
      ADD_FAILURE() << "no command " << word;
      return nullptr;
    }
    level = &found->subcommands;
  }
  return found;
}

// A local time as handler tests see it: the seconds the handler hands over,
// whatever zone the machine is in (util/timefmt is tried in timefmt_test).
inline std::string TestLocalTime(std::int64_t seconds) { return "at " + std::to_string(seconds); }

// One run of a handler: its context as the parser would build it, what it
// wrote and what it returned. Its files are in memory, empty unless the test
// gives its own; its times read as TestLocalTime writes them.
class HandlerRun {
 public:
  HandlerRun(const Command& cmd, FakeService& service, std::string input = {})
      : in_(std::move(input)),
        ctx_(HandlerContext(cmd, Streams{&out_, &err_, &in_}, kSession, service.Send(), no_files_, TestLocalTime)),
        handler_(cmd.handler) {}

  HandlerRun& Files(platform::Files& files) {
    ctx_.files = &files;
    return *this;
  }
  HandlerRun& WithSession(const Session& session) {
    ctx_.session = session;
    return *this;
  }

  // A flag as the user would type it ("true"/"false" for a switch).
  HandlerRun& Flag(const std::string& name, const std::string& value) {
    FlagValue& slot = ctx_.flags[name];
    slot.typed = true;
    if (slot.kind == FlagKind::Bool) slot.on = value == "true";
    else if (slot.kind == FlagKind::Int64) slot.number = std::stoll(value);
    else slot.text = value;
    return *this;
  }
  HandlerRun& Args(std::vector<std::string> args) {
    ctx_.args = std::move(args);
    return *this;
  }

  Result Run() { return handler_(ctx_); }

  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }
  Context& context() { return ctx_; }

 private:
  std::ostringstream out_;
  std::ostringstream err_;
  std::istringstream in_;
  MemoryFiles no_files_;
  Context ctx_;
  Handler handler_;
};

// A failure with no text of its own (the handler printed the reasons).
inline const std::string kSilentFailure = "<failure without text>";

// The failure's text, or "" for success, so that a table row can say both.
inline std::string FailureText(const Result& r) {
  if (r) return {};
  return r.error().text.empty() ? kSilentFailure : r.error().text;
}

inline const char* KindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::kInput: return "kInput";
    case FailureKind::kNotFound: return "kNotFound";
    case FailureKind::kBusy: return "kBusy";
    case FailureKind::kService: return "kService";
    case FailureKind::kNetwork: return "kNetwork";
    case FailureKind::kOutput: return "kOutput";
    case FailureKind::kInternal: return "kInternal";
    case FailureKind::kUsage: return "kUsage";
    case FailureKind::kNoTopic: return "kNoTopic";
    case FailureKind::kHost: return "kHost";
  }
  return "?";
}

// A handler's result against a table row: success when the row names no
// failure, else a failure of the row's kind (which a failing row must
// state: the kind decides the stream and the exit status) and its text.
inline void ExpectOutcome(const Result& r, std::optional<FailureKind> kind, const std::string& failure) {
  EXPECT_EQ(FailureText(r), failure);
  if (failure.empty()) {
    EXPECT_FALSE(kind.has_value()) << "a row that succeeds states no kind";
    return;
  }
  if (!kind) {
    ADD_FAILURE() << "a failing row must state its kind; this one failed as "
                  << (r ? "success" : KindName(r.error().kind));
    return;
  }
  if (!r) {
    EXPECT_STREQ(KindName(r.error().kind), KindName(*kind));
  }
}

// The request's header `name`, or nullopt when it was not set.
inline std::optional<std::string> HeaderOf(const Request& req, std::string_view name) {
  for (const auto& [key, value] : req.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// One run of a handler in a table: what it is given, the one request it
// must send (none when `method` is empty) and what it must print and return.
struct HandlerCase {
  std::string name;
  std::string command;  // "session list"
  std::vector<std::pair<std::string, std::string>> flags = {};
  std::vector<std::string> args = {};
  std::string input = {};  // standard input (a confirmation)
  std::vector<FakeAnswer> answers = {};
  std::string method = {};
  std::string url = {};
  std::optional<std::string> body = {};  // none: a request without a body
  Headers headers = {};                  // the handler's own headers, in order
  std::string out = {};
  std::optional<FailureKind> kind = {};  // the failure's kind; none for success
  std::string failure = {};              // its text; "" for success
  bool compress = true;                        // whether compression is asked for
  std::vector<std::string> origin_only = {};  // headers only for the service's own host
};

// A request the fake refuses before any answer, as a refused connection.
inline FakeAnswer Refused(const std::string& request) {
  return FakeAnswer{.send_error = RequestError{RequestError::Kind::kExchange, request + ": connection refused"}};
}

// Runs each case with its own copy of `files` and the session `session`.
inline void RunHandlerCases(const std::vector<Command>& tree, const std::vector<HandlerCase>& cases,
                            const MemoryFiles& files = {}, const Session& session = kSession) {
  for (const HandlerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Command* cmd = FindCommand(tree, c.command);
    ASSERT_NE(cmd, nullptr);
    FakeService service;
    for (const FakeAnswer& a : c.answers) service.Queue(a);
    MemoryFiles case_files = files;
    HandlerRun run(*cmd, service, c.input);
    run.Files(case_files).WithSession(session);
    for (const auto& [name, value] : c.flags) run.Flag(name, value);
    run.Args(c.args);
    Result result = run.Run();
    ExpectOutcome(result, c.kind, c.failure);
    EXPECT_EQ(run.out(), c.out);
    if (c.method.empty()) {
      EXPECT_TRUE(service.requests.empty());
      continue;
    }
    ASSERT_EQ(service.requests.size(), 1u);
    const Request& req = service.requests.front();
    EXPECT_EQ(req.method, c.method);
    EXPECT_EQ(req.url, c.url);
    EXPECT_EQ(req.body, c.body);
    EXPECT_EQ(req.headers, c.headers);
    EXPECT_EQ(req.compress, c.compress);
    EXPECT_EQ(req.origin_only, c.origin_only);
    EXPECT_EQ(req.token, session.token);
    EXPECT_EQ(req.project, session.space);
  }
}

// The handler tests read the English texts.
class HandlerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { i18n::Bind("en_US"); }
};

}  // namespace ob::fake
