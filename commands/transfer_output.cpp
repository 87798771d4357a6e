#include "commands/transfer_output.h"

#include <cerrno>
#include <charconv>
#include <ostream>

#include "i18n/i18n.h"
#include "util/format.h"
#include "util/standard_output.h"

namespace ob {
namespace {

// The file's own writing and closing, its errors as they are.
class FileSink final : public Sink {
 public:
  FileSink(std::unique_ptr<platform::OutputFile> file, bool regular) : file_(std::move(file)), regular_(regular) {}

  std::expected<void, std::string> Write(std::string_view data) override { return file_->Write(data); }
  std::expected<void, std::string> Close() override { return file_->Close(); }
  std::expected<void, std::string> Truncate(std::int64_t size) override {
    if (!regular_) return {};
    return file_->Truncate(size);
  }
  std::expected<void, std::string> Record(std::string_view record) override {
    if (!regular_) return {};
    return file_->WriteNote(record);
  }

 private:
  std::unique_ptr<platform::OutputFile> file_;
  bool regular_;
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

Failure Busy(const std::string& path) {
  return Failure{FailureKind::kBusy, Fill(T("Another download or stream is using %s; the file was left unchanged."), {path})};
}

Failure Unusable(std::string text) { return Failure{FailureKind::kOutput, std::move(text)}; }

// Locks a freshly opened regular file and reads its size and record under
// the lock; a device or a FIFO is not locked, so that two runs can write to
// /dev/null at once and nothing else that locks the device holds them up.
struct Held {
  OpenedFile opened;
  platform::OutputFacts facts;
  std::optional<SessionRecord> record;
};
std::expected<Held, Failure> Hold(std::unique_ptr<platform::OutputFile> file, const std::string& path) {
  auto facts = file->Facts();
  if (!facts) return std::unexpected(Unusable(std::move(facts.error())));
  std::optional<SessionRecord> record;
  if (facts->regular) {
    if (file->LockWhole() == platform::Lock::kBusy) return std::unexpected(Busy(path));
    // Read again under the lock: another run may have written meanwhile.
    facts = file->Facts();
    if (!facts) return std::unexpected(Unusable(std::move(facts.error())));
    if (auto note = file->ReadNote()) record = ParseRecord(*note);
  }
  const std::int64_t size = facts->size;
  return Held{OpenedFile{std::make_unique<FileSink>(std::move(file), facts->regular), size}, *facts,
              std::move(record)};
}

constexpr std::string_view kRecordHead = "cf-ob session record 1\n";

}  // namespace

// The record's text: a first line naming the form, the total (or "-"), then
// the session ID exactly as typed, whatever it holds.
std::string RecordText(const SessionRecord& record) {
  return std::string(kRecordHead) + (record.total >= 0 ? std::to_string(record.total) : "-") + "\n" +
         record.session;
}

std::optional<SessionRecord> ParseRecord(std::string_view text) {
  if (!text.starts_with(kRecordHead)) return std::nullopt;
  text.remove_prefix(kRecordHead.size());
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  SessionRecord record{.session = std::string(text.substr(end + 1))};
  const std::string_view total = text.substr(0, end);
  if (total != "-") {
    if (total.empty() || total.front() < '0' || total.front() > '9') return std::nullopt;
    const auto [ptr, ec] = std::from_chars(total.data(), total.data() + total.size(), record.total);
    if (ec != std::errc() || ptr != total.data() + total.size()) return std::nullopt;
  }
  return record;
}

std::expected<OutputTarget, Failure> LookUpOutput(platform::Files& files, const std::string& path) {
  if (path == "-") return OutputTarget{.to_stdout = true, .data_on_stdout = true};
  // One open tells whether the file is there and holds it if it is.
  auto file = files.OpenOutput(path, platform::OutputMode::kAppendExisting);
  if (!file && file.error().kind == platform::FileError::Kind::kAbsent) return OutputTarget{};
  if (!file && file.error().kind == platform::FileError::Kind::kNoFolder) {
    return std::unexpected(Failure{FailureKind::kNotFound, std::move(file.error().text)});
  }
  if (!file) return std::unexpected(Unusable(std::move(file.error().text)));
  auto held = Hold(std::move(*file), path);
  if (!held) return std::unexpected(std::move(held.error()));
  return OutputTarget{.data_on_stdout = held->facts.standard_output,
                      .exists = true,
                      .size = held->opened.size,
                      .file = std::move(held->opened.sink),
                      .record = std::move(held->record)};
}

std::expected<OpenedFile, Failure> OpenOutputFile(platform::Files& files, const std::string& path) {
  auto file = files.OpenOutput(path, platform::OutputMode::kAppendOrCreate);
  if (!file) return std::unexpected(Unusable(std::move(file.error().text)));
  auto held = Hold(std::move(*file), path);
  if (!held) return std::unexpected(held.error());
  // Absent at the look-up and holding data now: another run made it, and
  // the data on its way starts at byte 0.
  if (held->opened.size > 0 && held->facts.regular) return std::unexpected(Busy(path));
  return std::move(held->opened);
}

std::unique_ptr<Sink> StreamSink(std::ostream& out) { return std::make_unique<OstreamSink>(out); }

}  // namespace ob
