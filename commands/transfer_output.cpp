#include "commands/transfer_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "commands/file_io.h"
#include "i18n/i18n.h"
#include "platform/files.h"
#include "util/format.h"
#include "util/standard_output.h"

namespace ob {
namespace {

std::string SystemError(std::string_view op, const std::string& path, int err) {
  return std::string(op) + " " + path + ": " + std::strerror(err);
}

class FileSink final : public Sink {
 public:
  FileSink(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FileSink() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::expected<void, std::string> Write(std::string_view data) override { return WriteAll(fd_, data, path_); }

  std::expected<void, std::string> Close() override {
    const int fd = fd_;
    fd_ = -1;
    // Not retried on EINTR: the descriptor is released whatever close answers.
    if (::close(fd) != 0 && errno != EINTR) return std::unexpected(SystemError("close", path_, errno));
    return {};
  }

 private:
  int fd_;
  std::string path_;
};

class OstreamSink final : public Sink {
 public:
  explicit OstreamSink(std::ostream& out) : out_(out) {}

  std::expected<void, std::string> Write(std::string_view data) override {
    errno = 0;
    out_.write(data.data(), static_cast<std::streamsize>(data.size()));
    out_.flush();
    return Check();
  }

  std::expected<void, std::string> Close() override {
    errno = 0;
    out_.flush();
    return Check();
  }

 private:
  // The stream keeps no error code; the failed write(2) left it in errno.
  // The download reports the failure itself; the end of the program must
  // not report it again.
  std::expected<void, std::string> Check() const {
    if (out_) return {};
    MarkOutputFailureReported(out_);
    return std::unexpected(StandardOutputError(errno != 0 ? errno : EIO));
  }

  std::ostream& out_;
};

}  // namespace

std::expected<OutputTarget, std::string> LookUpOutput(const std::string& path) {
  if (path == "-") return OutputTarget{.to_stdout = true};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return OutputTarget{};
  auto opened = OpenOutputFile(path, true);
  if (!opened) return std::unexpected(opened.error());
  return OutputTarget{.exists = true, .size = opened->size, .file = std::move(opened->sink)};
}

std::expected<OpenedFile, std::string> OpenOutputFile(const std::string& path, bool exists) {
  int flags = O_WRONLY | O_APPEND;
  if (!exists) flags |= O_CREAT;
  int fd;
  do {
    fd = platform::OpenFile(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(SystemError("open", path, errno));
  auto sink = std::make_unique<FileSink>(fd, path);
  const auto busy = [&] {
    return std::unexpected(Fill(T("Another download or stream is using %s; the file was left unchanged."), {path}));
  };
  if (platform::LockFile(fd) == platform::Lock::kBusy) return busy();
  struct stat st {};
  const std::int64_t size = ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
  // Absent at the look-up and holding data now: another run made it, and
  // the data on its way starts at byte 0.
  if (!exists && size > 0) return busy();
  return OpenedFile{std::move(sink), size};
}

std::unique_ptr<Sink> StreamSink(std::ostream& out) { return std::make_unique<OstreamSink>(out); }

}  // namespace ob
