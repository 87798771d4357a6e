// What the progress display needs to know about the terminal on standard
// error, and the ending of its open line when a signal ends the process.
// These are the only terminal calls of the program.
#pragma once

namespace ob {

// Whether standard error is a terminal.
[[nodiscard]] bool StderrIsTerminal();

// The columns of the terminal on standard error, asked afresh on each call
// so that a resized window is followed; 0 when it cannot be told.
[[nodiscard]] int StderrColumns();

// While alive, SIGINT, SIGTERM, SIGHUP and (not on Windows) SIGPIPE end an
// open display line on standard error before the process ends with the
// signal as before (so a shell reports 128 plus the signal). Signals the
// process ignores stay ignored. One guard at a time.
class InterruptLineEnd {
 public:
  InterruptLineEnd();
  ~InterruptLineEnd();
  InterruptLineEnd(const InterruptLineEnd&) = delete;
  InterruptLineEnd& operator=(const InterruptLineEnd&) = delete;

  // Whether standard error now holds a line without its end.
  static void SetLineOpen(bool open);
};

}  // namespace ob
