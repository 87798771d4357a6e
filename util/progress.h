// A console progress display for byte transfers: amount done and total in
// byte units, speed, and for a known total a bar, percentage and estimate.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "util/terminal.h"

namespace ob {

// "512 B", "1.5 KiB", "12.3 MiB", ... (powers of 1024, one decimal).
std::string FormatBytes(std::int64_t n);

class Progress {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  using Columns = std::function<int()>;

  // Draws the initial state at once. `total` <= 0 means the size is unknown:
  // no bar, percentage or estimate. On a terminal the line is redrawn in
  // place at most every `refresh`, fitted to the width `columns` gives at
  // that moment (0: unknown, taken as 80) less the last two columns, which
  // stay free for the "^C" a terminal echoes, and a signal that ends the
  // process ends the line first; elsewhere (a log, a pipe) a line is added
  // only at each further tenth of the total or after `quiet` without one.
  Progress(std::ostream& out, std::int64_t total, bool terminal, Now now = Clock::now,
           std::chrono::milliseconds refresh = std::chrono::milliseconds(10),
           std::chrono::milliseconds quiet = std::chrono::seconds(5), Columns columns = StderrColumns);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Counts `n` more bytes; redraws when it is time to.
  void Add(std::int64_t n);
  // Draws the final state and ends its line.
  void Finish();
  // Leaves the display unfinished; on a terminal ends the open line so that
  // whatever follows starts on a line of its own.
  void Abandon();

 private:
  // The line for the state at `at`, at most `width` bytes (no limit: npos).
  std::string Line(Clock::time_point at, std::size_t width) const;
  void Draw(Clock::time_point at, bool end_line);
  int Tenth() const;

  std::ostream& out_;
  const std::int64_t total_;
  const bool terminal_;
  Now now_;
  const Clock::duration refresh_;
  const Clock::duration quiet_;
  const Clock::time_point start_;
  Columns columns_;
  std::unique_ptr<InterruptLineEnd> interrupt_;  // terminal only, until finished

  std::int64_t done_ = 0;
  Clock::time_point last_draw_;
  std::size_t last_width_ = 0;  // of the line on screen (terminal)
  int last_tenth_ = 0;          // printed so far (elsewhere)
  bool finished_ = false;
  bool open_line_ = false;
};

}  // namespace ob
