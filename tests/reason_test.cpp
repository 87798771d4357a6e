// Reason phrases as users see them in status failures.
#include "client/reason.h"

#include <gtest/gtest.h>

namespace ob {
namespace {

TEST(ReasonPhrase, KnownAndUnknownCodes) {
  struct Case {
    long status;
    const char* want;
  };
  static constexpr Case kCases[] = {
      {404, "Not Found"},
      // The older wording, not the current registry's.
      {413, "Request Entity Too Large"},
      {414, "Request URI Too Long"},
      {416, "Requested Range Not Satisfiable"},
      // Not registered: the message ends after "Failed: ".
      {0, ""},
      {299, ""},
      {306, ""},
      {419, ""},
      {509, ""},
      {599, ""},
      {1000, ""},
      {-404, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(ReasonPhrase(c.status), c.want);
  }
}

}  // namespace
}  // namespace ob
