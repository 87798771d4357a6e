#include "util/progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace ob {
namespace {

constexpr int kBarWidth = 20;

std::string Printf(const char* format, auto... args) {
  std::array<char, 64> buf{};
  const int n = std::snprintf(buf.data(), buf.size(), format, args...);
  return std::string(buf.data(), static_cast<std::size_t>(std::clamp(n, 0, 63)));
}

std::string PadLeft(std::string s, std::size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string FormatSeconds(double seconds) {
  const auto s = static_cast<long long>(std::ceil(seconds));
  if (s < 60) return Printf("%llds", s);
  if (s < 3600) return Printf("%lldm%02llds", s / 60, s % 60);
  return Printf("%lldh%02lldm", s / 3600, s / 60 % 60);
}

}  // namespace

std::string FormatBytes(std::int64_t n) {
  if (n > -1024 && n < 1024) return Printf("%lld B", static_cast<long long>(n));
  static constexpr std::array<const char*, 6> kUnits = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double v = static_cast<double>(n) / 1024;
  std::size_t unit = 0;
  // 1023.95 and above would print as "1024.0": move up a unit instead.
  while (std::fabs(v) >= 1023.95 && unit + 1 < kUnits.size()) {
    v /= 1024;
    ++unit;
  }
  return Printf("%.1f %s", v, kUnits[unit]);
}

Progress::Progress(std::ostream& out, std::int64_t total, bool terminal, Now now,
                   std::chrono::milliseconds refresh, std::chrono::milliseconds quiet)
    : out_(out),
      total_(total),
      terminal_(terminal),
      now_(std::move(now)),
      refresh_(refresh),
      quiet_(quiet),
      start_(now_()) {
  Draw(start_, !terminal_);
}

void Progress::Add(std::int64_t n) {
  if (finished_) return;
  done_ += n;
  const Clock::time_point at = now_();
  if (terminal_) {
    if (at - last_draw_ >= refresh_) Draw(at, false);
    return;
  }
  // The last tenth is left to Finish, so the complete state is printed once.
  const int tenth = Tenth();
  if ((tenth > last_tenth_ && tenth < 10) || at - last_draw_ >= quiet_) {
    last_tenth_ = std::max(last_tenth_, tenth);
    Draw(at, true);
  }
}

void Progress::Finish() {
  if (finished_) return;
  finished_ = true;
  Draw(now_(), true);
}

void Progress::Abandon() {
  if (finished_) return;
  finished_ = true;
  if (open_line_) out_ << '\n';
  open_line_ = false;
}

int Progress::Tenth() const {
  if (total_ <= 0) return 0;
  return static_cast<int>(std::clamp(static_cast<double>(done_) * 10 / static_cast<double>(total_), 0.0, 10.0));
}

std::string Progress::Line(Clock::time_point at) const {
  const double elapsed = std::chrono::duration<double>(at - start_).count();
  const double speed = elapsed > 0 ? static_cast<double>(done_) / elapsed : 0;
  std::string line = PadLeft(FormatBytes(done_), 10);
  const std::string rate = PadLeft(FormatBytes(static_cast<std::int64_t>(speed)), 10) + "/s";
  if (total_ <= 0) return line + " " + rate;

  const double fraction = std::clamp(static_cast<double>(done_) / static_cast<double>(total_), 0.0, 1.0);
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string bar(kBarWidth, '-');
  std::fill_n(bar.begin(), filled, '=');
  if (filled < kBarWidth && filled > 0) bar[filled - 1] = '>';
  line += " / " + FormatBytes(total_) + " [" + bar + "] " +
          PadLeft(Printf("%d%%", static_cast<int>(fraction * 100)), 4) + " " + rate;
  if (!finished_) {
    const double left = static_cast<double>(total_ - std::min(done_, total_));
    line += " ETA " + (left <= 0 ? std::string("0s") : speed > 0 ? FormatSeconds(left / speed) : std::string("--"));
  }
  return line;
}

void Progress::Draw(Clock::time_point at, bool end_line) {
  last_draw_ = at;
  std::string text = Line(at);
  if (terminal_) {
    const std::size_t width = text.size();
    // Blank out what a longer earlier line left behind.
    if (width < last_width_) text.append(last_width_ - width, ' ');
    last_width_ = width;
    text.insert(0, "\r");
  }
  if (end_line) text += '\n';
  open_line_ = terminal_ && !end_line;
  out_ << text << std::flush;
}

}  // namespace ob
