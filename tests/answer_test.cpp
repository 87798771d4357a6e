// Reading a service answer: a read error is the request failure, an answer
// beyond the limit is refused, whether read whole or piece by piece.
#include <gtest/gtest.h>

#include <deque>

#include "client/request.h"
#include "commands/service_request.h"

namespace ob {
namespace {

// Hands out the given pieces, then ends or fails with `error`.
class Scripted final : public Response {
 public:
  Scripted(std::deque<std::string> pieces, std::string error) : pieces_(std::move(pieces)), error_(std::move(error)) {
    SetRequestName("Get https://orbalog.example/v3/x");
  }
  long Status() const override { return 200; }
  std::string Header(std::string_view) const override { return {}; }
  std::expected<bool, std::string> Read(std::string& chunk) override {
    if (pieces_.empty()) {
      if (!error_.empty()) return std::unexpected(error_);
      return false;
    }
    chunk = std::move(pieces_.front());
    pieces_.pop_front();
    return true;
  }

 private:
  std::deque<std::string> pieces_;
  std::string error_;
};

TEST(Answer, ReadErrorsAndOversizedAnswersAreFailures) {
  const std::string cut = "Get https://orbalog.example/v3/x: transfer closed with 5 bytes remaining\\x1b";
  const std::string large = "The service's answer is larger than 1 MiB; it was not read.";
  const std::string mib(1 << 20, 'x');
  struct Case {
    const char* name;
    std::deque<std::string> pieces;
    std::string error;  // of the read
    std::string want;   // the failure; empty: the whole answer
  } kCases[] = {
      {"whole", {"{\"a\":", "1}"}, "", ""},
      {"cut", {"{\"a\":"}, "transfer closed with 5 bytes remaining\x1b", cut},
      {"exactly the limit", {mib.substr(1), "x"}, "", ""},
      {"one byte beyond", {mib, "x"}, "", large},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Scripted whole(c.pieces, c.error);
    auto body = ReadBody(whole, 1 << 20);
    EXPECT_EQ(body ? "" : body.error().text, c.want);

    Scripted pieced(c.pieces, c.error);
    AnswerPieces answer(pieced, 1 << 20);
    std::string piece;
    while (answer.Next(piece)) {
    }
    EXPECT_EQ(answer.Error() ? answer.Error()->text : "", c.want);
  }
}

// A failure's body is shown up to 1 MiB, cut between characters, with a note
// of what was left out; what came before a read error is shown too.
TEST(Answer, FailureBodiesAreShownUpToTheirCap) {
  const std::string mib(1 << 20, 'x');
  const std::string mib_less_one = mib.substr(1);
  struct Case {
    const char* name;
    std::deque<std::string> pieces;
    std::string error;
    std::string want;
    bool failed = false;
  } kCases[] = {
      {"short", {"no such", " session"}, "", "no such session"},
      {"exactly the cap", {mib_less_one, "x"}, "", mib},
      {"beyond the cap", {mib, "yz"}, "", mib + "\n[2 further bytes not shown]"},
      // "é" is two bytes; the first would be the last byte shown.
      {"cut inside a character", {mib_less_one, "\xc3\xa9!"}, "", mib_less_one + "\n[3 further bytes not shown]"},
      {"cut by a read error", {"no such"}, "reset", "no such", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Scripted answer(c.pieces, c.error);
    const ShownBody shown = ReadShownBody(answer);
    EXPECT_EQ(shown.text, c.want);
    EXPECT_EQ(shown.error.has_value(), c.failed);
  }
}

}  // namespace
}  // namespace ob
