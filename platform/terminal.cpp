/*
 * Reports on the terminal and switches the handling of ending signals, with one implementation for
 * Windows and one for POSIX. Catching saves each signal's earlier disposition in an array shared
 * by the file, and restoring reads it by the same index, so catching comes first. A second catch
 * in a row would save the handler itself over the original disposition.
 */
#include "platform/terminal.h"

#include <array>
#include <csignal>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace ob::platform {

#ifdef _WIN32

namespace {
constexpr std::array<int, 2> kEndingSignals = {SIGINT, SIGTERM};
std::array<SignalHandler, kEndingSignals.size()> previous{};
}  // namespace

bool IsTerminal(int fd) { return ::_isatty(fd) != 0; }

int StderrColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  // Both edges are inclusive: Left 0 and Right 119 make 120 columns.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void WriteStderrRaw(const char* bytes, std::size_t n) { (void)::_write(2, bytes, static_cast<unsigned>(n)); }

void CatchEndingSignals(SignalHandler handler) {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    previous[i] = std::signal(kEndingSignals[i], handler);
    // std::signal tells the old handler only by installing a new one, so an ignored signal is
    // caught for a moment and then set back to ignored.
    if (previous[i] == SIG_IGN) std::signal(kEndingSignals[i], SIG_IGN);
  }
}

void RestoreEndingSignals() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    if (previous[i] != SIG_ERR && previous[i] != nullptr) std::signal(kEndingSignals[i], previous[i]);
}

#else

namespace {
// SIGPIPE: standard output closed under a download ("download ... | head").
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
std::array<struct sigaction, kEndingSignals.size()> previous{};
}  // namespace

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

int StderrColumns() {
  struct winsize ws {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

void WriteStderrRaw(const char* bytes, std::size_t n) {
  ssize_t written = ::write(STDERR_FILENO, bytes, n);
  (void)written;
}

void CatchEndingSignals(SignalHandler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    // With no new action this only queries, so a signal found ignored is never caught, not even
    // briefly.
    sigaction(kEndingSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN) continue;
    sigaction(kEndingSignals[i], &action, nullptr);
  }
}

void RestoreEndingSignals() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) sigaction(kEndingSignals[i], &previous[i], nullptr);
}

#endif

}  // namespace ob::platform
