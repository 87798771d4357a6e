#include "util/progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

namespace ob {
namespace {

constexpr std::size_t kBarWidth = 20;
constexpr std::size_t kMinBarWidth = 5;
constexpr int kDefaultColumns = 80;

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
                   std::chrono::milliseconds refresh, std::chrono::milliseconds quiet, Columns columns)
    : out_(out),
      total_(total),
      terminal_(terminal),
      now_(std::move(now)),
      refresh_(refresh),
      quiet_(quiet),
      start_(now_()),
      columns_(std::move(columns)) {
  if (terminal_) interrupt_ = std::make_unique<InterruptLineEnd>();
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
  interrupt_.reset();
}

void Progress::Abandon() {
  if (finished_) return;
  finished_ = true;
  if (open_line_) out_ << '\n' << std::flush;
  open_line_ = false;
  interrupt_.reset();
}

int Progress::Tenth() const {
  if (total_ <= 0) return 0;
  return static_cast<int>(std::clamp(static_cast<double>(done_) * 10 / static_cast<double>(total_), 0.0, 10.0));
}

std::string Progress::Line(Clock::time_point at, std::size_t width) const {
  const double elapsed = std::chrono::duration<double>(at - start_).count();
  const double speed = elapsed > 0 ? static_cast<double>(done_) / elapsed : 0;
  const std::string done = PadLeft(FormatBytes(done_), 10);
  const std::string rate = PadLeft(FormatBytes(static_cast<std::int64_t>(speed)), 10) + "/s";
  // The first that fits: as the width shrinks the speed goes first, then the
  // estimate, then the bar narrows and goes, then the counters lose their
  // padding and go.
  auto first_fitting = [width](const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (line.size() <= width) return line;
    return std::string();
  };
  if (total_ <= 0) return first_fitting({done + " " + rate, done, FormatBytes(done_)});

  const double fraction = std::clamp(static_cast<double>(done_) / static_cast<double>(total_), 0.0, 1.0);
  const std::string counters = done + " / " + FormatBytes(total_);
  const std::string percent = PadLeft(Printf("%d%%", static_cast<int>(fraction * 100)), 4);
  auto bar = [&](std::size_t n) {
    const auto filled = static_cast<std::size_t>(fraction * static_cast<double>(n));
    std::string b(n, '-');
    std::fill_n(b.begin(), filled, '=');
    if (filled < n && filled > 0) b[filled - 1] = '>';
    return counters + " [" + b + "] " + percent;
  };
  std::string eta;
  if (!finished_) {
    const double left = static_cast<double>(total_ - std::min(done_, total_));
    eta = " ETA " + (left <= 0 ? std::string("0s") : speed > 0 ? FormatSeconds(left / speed) : std::string("--"));
  }
  const std::string full_bar = bar(kBarWidth);
  std::vector<std::string> lines = {full_bar + " " + rate + eta, full_bar + eta, full_bar};
  const std::size_t frame = full_bar.size() - kBarWidth;
  if (width < full_bar.size() && width >= frame + kMinBarWidth) lines.push_back(bar(width - frame));
  const std::string bare_percent = Printf("%d%%", static_cast<int>(fraction * 100));
  lines.push_back(counters + " " + percent);
  // Without the padding that keeps the columns still: the amounts say more
  // than the percentage alone, even if the line then shifts as they grow.
  lines.push_back(FormatBytes(done_) + " / " + FormatBytes(total_) + " " + bare_percent);
  lines.push_back(percent);
  lines.push_back(bare_percent);
  return first_fitting(lines);
}

void Progress::Draw(Clock::time_point at, bool end_line) {
  last_draw_ = at;
  std::string text;
  if (terminal_) {
    // Two columns short of the width: when the user presses Ctrl-C the
    // terminal echoes "^C" right after the line, and a character in the last
    // column makes some terminals wrap at once, so that the "\r" of the next
    // redraw, or the line end on the way out, would land on the next line.
    const int columns = columns_ ? columns_() : 0;
    const std::size_t usable = static_cast<std::size_t>(std::max(columns > 0 ? columns : kDefaultColumns, 2) - 2);
    const std::string line = Line(at, usable);
    const std::size_t width = line.size();
    text = "\r" + line;
    // Blank out what a longer earlier line left behind.
    if (width < last_width_) text.append(std::min(last_width_, usable) - width, ' ');
    last_width_ = width;
  } else {
    text = Line(at, std::string::npos);
  }
  if (end_line) text += '\n';
  open_line_ = terminal_ && !end_line;
  out_ << text << std::flush;
  if (interrupt_) InterruptLineEnd::SetLineOpen(open_line_);
}

}  // namespace ob
