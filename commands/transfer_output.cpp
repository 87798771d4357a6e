#include "commands/transfer_output.h"

#include <cerrno>
#include <ostream>

#include "i18n/i18n.h"
#include "util/format.h"
#include "util/standard_output.h"

namespace ob {
namespace {

// The file's own writing and closing, its errors as they are.
class FileSink final : public Sink {
 public:
  explicit FileSink(std::unique_ptr<platform::OutputFile> file) : file_(std::move(file)) {}

  std::expected<void, std::string> Write(std::string_view data) override { return file_->Write(data); }
  std::expected<void, std::string> Close() override { return file_->Close(); }

 private:
  std::unique_ptr<platform::OutputFile> file_;
};

class OstreamSink final : public Sink {
 public:
  explicit OstreamSink(std::ostream& out) : out_(out) {}

  std::expected<void, std::string> Write(std::string_view data) override {
    out_.write(data.data(), static_cast<std::streamsize>(data.size()));
    out_.flush();
    return Check();
  }

  std::expected<void, std::string> Close() override {
    out_.flush();
    return Check();
  }

 private:
  // Standard output's buffer keeps the reason of its first failed write
  // (errno may have been changed by anything since). The download reports
  // the failure itself; the end of the program must not report it again.
  std::expected<void, std::string> Check() const {
    if (out_) return {};
    MarkOutputFailureReported(out_);
    const int error = KeptWriteError(out_);
    return std::unexpected(StandardOutputError(error != 0 ? error : EIO));
  }

  std::ostream& out_;
};

}  // namespace

namespace {

std::string Busy(const std::string& path) {
  return Fill(T("Another download or stream is using %s; the file was left unchanged."), {path});
}

// Locks a freshly opened file and reads its size under the lock.
std::expected<OpenedFile, std::string> Hold(std::unique_ptr<platform::OutputFile> file, const std::string& path) {
  if (file->LockWhole() == platform::Lock::kBusy) return std::unexpected(Busy(path));
  const std::int64_t size = file->Size();
  return OpenedFile{std::make_unique<FileSink>(std::move(file)), size};
}

}  // namespace

std::expected<OutputTarget, std::string> LookUpOutput(platform::Files& files, const std::string& path) {
  if (path == "-") return OutputTarget{.to_stdout = true};
  // One open tells whether the file is there and holds it if it is.
  auto file = files.OpenOutput(path, platform::OutputMode::kAppendExisting);
  if (!file && file.error().kind == platform::FileError::Kind::kAbsent) return OutputTarget{};
  if (!file) return std::unexpected(std::move(file.error().text));
  auto held = Hold(std::move(*file), path);
  if (!held) return std::unexpected(held.error());
  return OutputTarget{.exists = true, .size = held->size, .file = std::move(held->sink)};
}

std::expected<OpenedFile, std::string> OpenOutputFile(platform::Files& files, const std::string& path) {
  auto file = files.OpenOutput(path, platform::OutputMode::kAppendOrCreate);
  if (!file) return std::unexpected(std::move(file.error().text));
  auto held = Hold(std::move(*file), path);
  // Absent at the look-up and holding data now: another run made it, and
  // the data on its way starts at byte 0.
  if (held && held->size > 0) return std::unexpected(Busy(path));
  return held;
}

std::unique_ptr<Sink> StreamSink(std::ostream& out) { return std::make_unique<OstreamSink>(out); }

}  // namespace ob
