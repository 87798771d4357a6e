// Terminal queries and the signal handler that ends the display's line
// (platform/terminal).
#include "util/terminal.h"

#include <csignal>

#include "platform/terminal.h"

namespace ob {
namespace {

volatile std::sig_atomic_t line_open = 0;

// Only async-signal-safe calls: write, then the default action of the
// signal, which the system takes once this handler returns.
extern "C" void EndLineAndDie(int sig) {
  if (line_open != 0) {
    platform::WriteStderrRaw("\n", 1);
    line_open = 0;
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

bool StderrIsTerminal() { return platform::IsTerminal(2); }

int StderrColumns() { return platform::StderrColumns(); }

InterruptLineEnd::InterruptLineEnd() { platform::CatchEndingSignals(EndLineAndDie); }

InterruptLineEnd::~InterruptLineEnd() {
  line_open = 0;
  platform::RestoreEndingSignals();
}

void InterruptLineEnd::SetLineOpen(bool open) { line_open = open ? 1 : 0; }

}  // namespace ob
