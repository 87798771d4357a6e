/*
 * Turns a failure into output and an exit status: its kind selects a stream, a line ending and a
 * status, and success returns 0 and writes nothing.
 */
#include "shell/report.h"

#include <ostream>

namespace ob {

namespace {

struct Disposition {
  bool on_standard_output;
  bool own_line;  // a line break follows the text
  int status;
};

Disposition DispositionOf(FailureKind kind) {
  switch (kind) {
    case FailureKind::kInput:
    case FailureKind::kNotFound:
    case FailureKind::kBusy:
    case FailureKind::kService:
    case FailureKind::kNetwork:
    case FailureKind::kOutput:
    case FailureKind::kInternal:
      return {false, true, kFailed};
    case FailureKind::kUsage:
      return {true, false, kFailed};
    case FailureKind::kNoTopic:
      return {false, true, kUnknownCommand};
    case FailureKind::kHost:
      return {true, true, kFailed};
  }
  // Reached only by a value that is no listed enumerator; without a default case, compilers can
  // warn when a new kind is left out.
  return {false, true, kFailed};
}

}  // namespace

int Report(const Streams& io, const Failure& failure) {
  const Disposition d = DispositionOf(failure.kind);
  // An empty text writes nothing, not even the line break, yet its status is still returned.
  if (!failure.text.empty()) {
    std::ostream& stream = d.on_standard_output ? *io.out : *io.err;
    stream << failure.text;
    if (d.own_line) stream << '\n';
  }
  return d.status;
}

int Report(const Streams& io, const Result& result) { return result ? 0 : Report(io, result.error()); }

}  // namespace ob
