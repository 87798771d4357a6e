#include "util/standard_output.h"

#include <cstring>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "platform/files.h"

namespace ob {
namespace {

// The stream's own slot for the mark, so that it goes wherever the stream goes.
int ReportedSlot() {
  static const int slot = std::ios_base::xalloc();
  return slot;
}

// Standard output's buffer: bytes gather here and go to descriptor 1 when it
// is full or flushed; a write larger than the buffer goes straight through.
class DescriptorBuffer final : public std::streambuf {
 public:
  DescriptorBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
  // The error number of the first failed write; 0 while none failed.
  int FirstError() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n < static_cast<std::streamsize>(sizeof buffer_)) return std::streambuf::xsputn(s, n);
    if (!Drain() || !Put(std::string_view(s, static_cast<std::size_t>(n)))) return 0;
    return n;
  }

  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const std::string_view held(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_, buffer_ + sizeof buffer_);
    return Put(held);
  }
  bool Put(std::string_view data) {
    if (error_ != 0) return false;
    error_ = platform::WriteStandardOutput(data);
    return error_ == 0;
  }

  char buffer_[64 << 10];
  int error_ = 0;
};

// Never destroyed: the C++ library flushes std::cout after every static
// object of ours has gone, through whatever buffer it has then.
DescriptorBuffer& OwnBuffer() {
  static DescriptorBuffer* const buffer = new DescriptorBuffer;
  return *buffer;
}

}  // namespace

void UseStandardOutputBuffer(std::ostream& out) { out.rdbuf(&OwnBuffer()); }

std::string StandardOutputError(int error) { return std::string("write /dev/stdout: ") + std::strerror(error); }

int KeptWriteError(const std::ostream& out) {
  return out.rdbuf() == &OwnBuffer() ? OwnBuffer().FirstError() : 0;
}

void MarkOutputFailureReported(std::ostream& out) { out.iword(ReportedSlot()) = 1; }

std::expected<void, Failure> FinishStandardOutput(std::ostream& out) {
  if (out.iword(ReportedSlot()) != 0) return {};
  // Its first failure's reason is kept: no retry is needed to learn it.
  out.flush();
  const int error = KeptWriteError(out);
  if (error == 0) return {};
  return std::unexpected(Failure{FailureKind::kOutput, StandardOutputError(error)});
}

}  // namespace ob
