// The progress display: byte units, redraw pacing on a terminal and
// elsewhere, and what it shows with and without a known total.
#include "util/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>

namespace ob {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(FormatBytes, UsesPowersOf1024WithOneDecimal) {
  struct Case {
    std::int64_t n;
    const char* want;
  } kCases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1048575, "1.0 MiB"},  // not "1024.0 KiB"
      {12897485, "12.3 MiB"},
      {41943040, "40.0 MiB"},
      {1LL << 30, "1.0 GiB"},
      {LLONG_MAX, "8.0 EiB"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(FormatBytes(c.n), c.want);
  }
}

// A clock the test moves by hand.
struct FakeClock {
  Progress::Clock::time_point now{seconds(1000)};
  Progress::Now Fn() {
    return [this] { return now; };
  }
};

constexpr std::int64_t kMiB = 1 << 20;

TEST(Progress, OnATerminalRedrawsInPlaceAtMostEveryRefresh) {
  std::ostringstream err;
  FakeClock clock;
  Progress p(err, 40 * kMiB, true, clock.Fn());
  EXPECT_EQ(err.str(), "\r       0 B / 40.0 MiB [--------------------]   0%        0 B/s ETA --");

  err.str("");
  clock.now += milliseconds(5);
  p.Add(kMiB);
  EXPECT_EQ(err.str(), "") << "redrawn before the refresh interval passed";

  clock.now += milliseconds(1995);
  p.Add(9 * kMiB);
  EXPECT_EQ(err.str(), "\r  10.0 MiB / 40.0 MiB [====>---------------]  25%    5.0 MiB/s ETA 6s");

  err.str("");
  clock.now += seconds(6);
  p.Add(30 * kMiB);
  p.Finish();
  // The final state has no estimate; the shorter line blanks out the old tail.
  EXPECT_EQ(err.str(),
            "\r  40.0 MiB / 40.0 MiB [====================] 100%    5.0 MiB/s ETA 0s"
            "\r  40.0 MiB / 40.0 MiB [====================] 100%    5.0 MiB/s       \n");

  err.str("");
  p.Add(1);
  p.Finish();
  p.Abandon();
  EXPECT_EQ(err.str(), "") << "a finished display stays as it is";
}

TEST(Progress, WithoutATotalShowsOnlyAmountAndSpeed) {
  std::ostringstream err;
  FakeClock clock;
  Progress p(err, 0, true, clock.Fn());
  clock.now += seconds(4);
  p.Add(2 * kMiB);
  p.Finish();
  EXPECT_EQ(err.str(), "\r       0 B        0 B/s\r   2.0 MiB  512.0 KiB/s\r   2.0 MiB  512.0 KiB/s\n");
}

TEST(Progress, AbandonedOnATerminalEndsTheOpenLine) {
  std::ostringstream err;
  FakeClock clock;
  Progress p(err, 100, true, clock.Fn());
  p.Abandon();
  const std::string text = err.str();
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Progress, ElsewhereWritesALineAtEachTenthAndTheEnd) {
  std::ostringstream err;
  FakeClock clock;
  Progress p(err, 1000 * kMiB, false, clock.Fn());
  for (int i = 0; i < 1000; ++i) {
    clock.now += milliseconds(1);
    p.Add(kMiB);
  }
  p.Finish();
  const std::vector<std::string> lines = Lines(err.str());
  ASSERT_EQ(lines.size(), 11u) << err.str();  // start, 10% .. 90%, final
  EXPECT_EQ(err.str().find('\r'), std::string::npos);
  EXPECT_NE(lines[1].find(" 10% "), std::string::npos) << lines[1];
  EXPECT_NE(lines[9].find(" 90% "), std::string::npos) << lines[9];
  EXPECT_EQ(lines[10], "1000.0 MiB / 1000.0 MiB [====================] 100% 1000.0 MiB/s");
}

TEST(Progress, ElsewhereWithoutProgressInTenthsWritesAfterAQuietSpell) {
  std::ostringstream err;
  FakeClock clock;
  Progress p(err, 0, false, clock.Fn());
  for (int i = 0; i < 12; ++i) {
    clock.now += seconds(1);
    p.Add(1000);
  }
  p.Finish();
  EXPECT_EQ(Lines(err.str()),
            (std::vector<std::string>{"       0 B        0 B/s", "   4.9 KiB     1000 B/s",
                                      "   9.8 KiB     1000 B/s", "  11.7 KiB     1000 B/s"}));
}

}  // namespace
}  // namespace ob
