// The progress display: byte units, redraw pacing on a terminal and
// elsewhere, and what it shows with and without a known total.
#include "util/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <iostream>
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

// A terminal of a fixed width, so that the test does not depend on the one
// it runs in.
Progress::Columns Fixed(int columns) {
  return [columns] { return columns; };
}

TEST(Progress, OnATerminalRedrawsInPlaceAtMostEveryRefresh) {
  std::ostringstream err;
  FakeClock clock;
  Progress p(err, 40 * kMiB, true, clock.Fn(), milliseconds(10), seconds(5), Fixed(80));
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
  Progress p(err, 0, true, clock.Fn(), milliseconds(10), seconds(5), Fixed(80));
  clock.now += seconds(4);
  p.Add(2 * kMiB);
  p.Finish();
  EXPECT_EQ(err.str(), "\r       0 B        0 B/s\r   2.0 MiB  512.0 KiB/s\r   2.0 MiB  512.0 KiB/s\n");
}

TEST(Progress, AbandonedOnATerminalEndsTheOpenLine) {
  std::ostringstream err;
  FakeClock clock;
  Progress p(err, 100, true, clock.Fn(), milliseconds(10), seconds(5), Fixed(80));
  p.Abandon();
  const std::string text = err.str();
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

// What each redraw left on the line: the texts between carriage returns.
std::vector<std::string> Redraws(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = text.find('\r', at)) != std::string::npos) {
    const std::size_t next = text.find('\r', at + 1);
    out.push_back(text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  return out;
}

std::string TrimRight(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Narrower terminals drop the speed, then the estimate, then narrow and drop
// the bar, then the counters' padding, then the counters; no redraw ever
// reaches the last two columns of the terminal (room for an echoed "^C"),
// and the line ends only when the display finishes.
TEST(Progress, FitsTheTerminalWidth) {
  struct Case {
    int columns;
    const char* want;  // at 10 of 40 MiB after 2 s
  } const kCases[] = {
      {120, "  10.0 MiB / 40.0 MiB [====>---------------]  25%    5.0 MiB/s ETA 6s"},
      {80, "  10.0 MiB / 40.0 MiB [====>---------------]  25%    5.0 MiB/s ETA 6s"},
      {60, "  10.0 MiB / 40.0 MiB [====>---------------]  25% ETA 6s"},
      {51, "  10.0 MiB / 40.0 MiB [====>---------------]  25%"},
      {50, "  10.0 MiB / 40.0 MiB [===>---------------]  25%"},
      {40, "  10.0 MiB / 40.0 MiB [=>-------]  25%"},
      {30, "  10.0 MiB / 40.0 MiB  25%"},
      {28, "  10.0 MiB / 40.0 MiB  25%"},
      {27, "10.0 MiB / 40.0 MiB 25%"},
      {25, "10.0 MiB / 40.0 MiB 25%"},
      {24, " 25%"},
      {10, " 25%"},
      {5, "25%"},
      {4, ""},
      {1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.columns);
    std::ostringstream err;
    FakeClock clock;
    Progress p(err, 40 * kMiB, true, clock.Fn(), milliseconds(10), seconds(5), Fixed(c.columns));
    clock.now += seconds(2);
    p.Add(10 * kMiB);
    const std::vector<std::string> drawn = Redraws(err.str());
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(TrimRight(drawn[1]), c.want);

    for (int i = 0; i < 30; ++i) {
      clock.now += milliseconds(100);
      p.Add(kMiB);
    }
    EXPECT_EQ(err.str().find('\n'), std::string::npos) << "a line feed while redrawing";
    p.Finish();
    const std::string text = err.str();
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    for (const std::string& line : Redraws(text.substr(0, text.size() - 1))) {
      EXPECT_LE(line.size() + 2, static_cast<std::size_t>(std::max(c.columns, 2))) << line;
    }
  }
}

// The width is asked at each redraw: after a window shrinks, the blanking of
// the longer old line stays within the new width.
TEST(Progress, FollowsAResizedTerminal) {
  std::ostringstream err;
  FakeClock clock;
  int columns = 80;
  Progress p(err, 40 * kMiB, true, clock.Fn(), milliseconds(10), seconds(5), [&] { return columns; });
  columns = 30;
  clock.now += seconds(2);
  p.Add(10 * kMiB);
  const std::vector<std::string> drawn = Redraws(err.str());
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1], "  10.0 MiB / 40.0 MiB  25%  ");
}

// SIGINT, SIGTERM and SIGHUP during a display on a terminal end its line and
// then the process, by the signal (a shell shows 130 for SIGINT); a finished
// display adds nothing.
TEST(ProgressDeathTest, AnEndingSignalEndsTheLineFirst) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(
        {
          Progress p(std::cerr, 100, true, Progress::Clock::now, milliseconds(10), seconds(5), Fixed(80));
          p.Add(25);
          std::raise(sig);
        },
        testing::KilledBySignal(sig), "^(\r[^\n]*)+\n$");
  }
  EXPECT_EXIT(
      {
        Progress p(std::cerr, 100, true, Progress::Clock::now, milliseconds(10), seconds(5), Fixed(80));
        p.Add(100);
        p.Finish();
        std::raise(SIGINT);
      },
      testing::KilledBySignal(SIGINT), "^(\r[^\n]*)+\n$");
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
