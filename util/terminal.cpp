// Terminal queries through ioctl and isatty, and the signal handler that ends
// the display's line.
#include "util/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace ob {
namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t line_open = 0;
std::array<struct sigaction, kEndingSignals.size()> previous{};

// Only async-signal-safe calls: write, then the default action of the
// signal, which the kernel takes once this handler returns.
extern "C" void EndLineAndDie(int sig) {
  if (line_open != 0) {
    ssize_t written = write(STDERR_FILENO, "\n", 1);
    (void)written;
    line_open = 0;
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int StderrColumns() {
  struct winsize ws {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

InterruptLineEnd::InterruptLineEnd() {
  struct sigaction action {};
  action.sa_handler = EndLineAndDie;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], nullptr, &previous[i]);
    // A process started with a signal ignored (nohup, a background job of a
    // shell without job control) keeps ignoring it.
    if (previous[i].sa_handler == SIG_IGN) continue;
    sigaction(kEndingSignals[i], &action, nullptr);
  }
}

InterruptLineEnd::~InterruptLineEnd() {
  line_open = 0;
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) sigaction(kEndingSignals[i], &previous[i], nullptr);
}

void InterruptLineEnd::SetLineOpen(bool open) { line_open = open ? 1 : 0; }

}  // namespace ob
