// Local time texts under zones given through TZ.
#include "util/timefmt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/env.h"

namespace ob {
namespace {

// TZ belongs to the whole process, so the fixture puts back the value found before the test, or
// unsets it if there was none.
class TimeFmt : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string tz = platform::EnvValue("TZ"); !tz.empty()) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
  }
  std::optional<std::string> saved_;
};

// POSIX offsets count westward: IST-5:30 lies east of UTC and prints +0530. In the CEST case
// midnight UTC on 1 July moves by one hour plus one of summer time, to 02:00.
TEST_F(TimeFmt, FormatLocalTime) {
  struct Case {
    const char* tz;  // POSIX zone rules, so no zone database is needed
    std::int64_t seconds;
    const char* want;
  } const kCases[] = {
      {"UTC0", 0, "1970-01-01 00:00:00 +0000 UTC"},
      {"UTC0", -1, "1969-12-31 23:59:59 +0000 UTC"},
      {"UTC0", 1451606400, "2016-01-01 00:00:00 +0000 UTC"},
      {"IST-5:30", 0, "1970-01-01 05:30:00 +0530 IST"},
      {"PST8", 1451606400, "2015-12-31 16:00:00 -0800 PST"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1467331200, "2016-07-01 02:00:00 +0200 CEST"},
      {"UTC0", -62135596800, "0001-01-01 00:00:00 +0000 UTC"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.seconds));
    setenv("TZ", c.tz, 1);
    EXPECT_EQ(FormatLocalTime(c.seconds), c.want);
  }
}

// One instant, two dates: midnight UTC is 16:00 of the previous day in PST8. The second call must
// notice the changed TZ.
TEST_F(TimeFmt, LocalDate) {
  setenv("TZ", "PST8", 1);
  EXPECT_EQ(LocalDate(1451606400), "2015-12-31");
  setenv("TZ", "UTC0", 1);
  EXPECT_EQ(LocalDate(1451606400), "2016-01-01");
}

}  // namespace
}  // namespace ob
