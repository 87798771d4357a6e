#include "util/standard_output.h"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace ob {
namespace {

// The stream's own slot for the mark, so that it goes wherever the stream goes.
int ReportedSlot() {
  static const int slot = std::ios_base::xalloc();
  return slot;
}

}  // namespace

std::string StandardOutputError(int error) { return std::string("write /dev/stdout: ") + std::strerror(error); }

void MarkOutputFailureReported(std::ostream& out) { out.iword(ReportedSlot()) = 1; }

bool FinishStandardOutput(std::ostream& out, std::ostream& err) {
  if (out.iword(ReportedSlot()) != 0) return true;
  const bool failed_before = !out;
  // A write that failed earlier left the stream bad and its bytes in the
  // buffer; the system's reason of then is gone, so the flush is tried again
  // to learn it. Bytes the stream dropped meanwhile are lost even if the
  // retry goes through.
  out.clear();
  errno = 0;
  out.flush();
  if (out && !failed_before) return true;
  const int error = out ? 0 : errno;
  err << StandardOutputError(error != 0 ? error : EIO) << '\n';
  err.flush();
  return false;
}

}  // namespace ob
