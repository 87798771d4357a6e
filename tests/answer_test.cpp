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
    EXPECT_EQ(answer.Error() ? answer.Error()->Text() : "", c.want);
  }
}

}  // namespace
}  // namespace ob
