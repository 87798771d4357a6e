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
      {200, "OK"},
      {201, "Created"},
      {204, "No Content"},
      {203, "Non-Authoritative Information"},
      {226, "IM Used"},
      {308, "Permanent Redirect"},
      {401, "Unauthorized"},
      {404, "Not Found"},
      {407, "Proxy Authentication Required"},
      // The older wording, not the current registry's.
      {413, "Request Entity Too Large"},
      {414, "Request URI Too Long"},
      {416, "Requested Range Not Satisfiable"},
      {418, "I'm a teapot"},
      {422, "Unprocessable Entity"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {505, "HTTP Version Not Supported"},
      {511, "Network Authentication Required"},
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
