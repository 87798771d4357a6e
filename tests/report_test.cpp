// The one mapping from a failure's kind to its stream and exit status: the
// host and scripts rely on these statuses.
#include "shell/report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ob {
namespace {

TEST(Report, EachKindHasItsStreamAndStatus) {
  struct Case {
    FailureKind kind;
    const char* out;
    const char* err;
    int status;
  };
  const Case cases[] = {
      {FailureKind::kInput, "", "text\n", 1},    {FailureKind::kNotFound, "", "text\n", 1},
      {FailureKind::kBusy, "", "text\n", 1},     {FailureKind::kService, "", "text\n", 1},
      {FailureKind::kNetwork, "", "text\n", 1},  {FailureKind::kOutput, "", "text\n", 1},
      {FailureKind::kInternal, "", "text\n", 1}, {FailureKind::kUsage, "text", "", 1},
      {FailureKind::kNoTopic, "", "text\n", 3},  {FailureKind::kHost, "text\n", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    std::ostringstream out, err;
    std::istringstream in;
    const Streams io{&out, &err, &in};
    EXPECT_EQ(Report(io, Failure{c.kind, "text"}), c.status);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    // A failure whose reasons were shown already adds nothing.
    std::ostringstream quiet_out, quiet_err;
    EXPECT_EQ(Report(Streams{&quiet_out, &quiet_err, &in}, Failure{c.kind, {}}), c.status);
    EXPECT_EQ(quiet_out.str() + quiet_err.str(), "");
  }
  EXPECT_EQ(Report(Streams{}, Result{}), 0);
}

}  // namespace
}  // namespace ob
