// The one error type of the layers under the shell: what went wrong, as a
// kind, and the text shown for it. The kind travels up unchanged; the shell
// alone turns it into a stream and an exit status (shell/report.h).
#pragma once

#include <string>

namespace ob {

enum class FailureKind {
  kInput,     // bad command-line input or environment, an input file that cannot be used
  kNotFound,  // a file or folder that is not there
  kBusy,      // held by another run (an output file another download writes)
  kService,   // the service refused: its status, or an answer that cannot be right
  kNetwork,   // a request that could not be made or sent, or an answer cut short
  kOutput,    // what could not be written: a file, standard output
  kInternal,  // a fault of the plugin itself
  // The shell's own.
  kUsage,    // words or flags the command does not take: the help page follows
  kNoTopic,  // no command or help topic of that name
  kHost,     // not logged in or targeted, or the link to the host failed
};

// A failure: its kind and the text shown for it (already translated; empty
// when whoever failed has already shown the reasons).
struct Failure {
  FailureKind kind = FailureKind::kInternal;
  std::string text;
};

}  // namespace ob
