// Files held in memory for handler tests: a test puts files there, reads
// back what a handler wrote and makes the failures a disk can have (a folder,
// a device, a full disk, a file another run holds), with the texts the
// system's files give. Test-only, so it lives beside the tests and stays out
// of the plugin.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_system.h"

namespace ob::fake {

class MemoryFiles final : public platform::Files {
 public:
  MemoryFiles& Put(const std::string& path, std::string content) {
    entries_[path] = Entry{.content = std::move(content)};
    return *this;
  }
  MemoryFiles& PutFolder(const std::string& path) {
    entries_[path] = Entry{.type = Type::kFolder};
    return *this;
  }
  // A FIFO or a device: refused unread.
  MemoryFiles& PutDevice(const std::string& path) {
    entries_[path] = Entry{.type = Type::kDevice};
    return *this;
  }
  // A device (or FIFO) the data may be written to: never locked, its bytes
  // not kept.
  MemoryFiles& PutSink(const std::string& path) {
    entries_[path] = Entry{.type = Type::kSink};
    return *this;
  }
  // The file standard output writes to, reached by another name.
  MemoryFiles& PutStandardOutput(const std::string& path, std::string content = {}) {
    entries_[path] = Entry{.content = std::move(content), .standard_output = true};
    return *this;
  }
  // The note kept with a file (Put it first).
  MemoryFiles& PutNote(const std::string& path, std::string note) {
    entries_[path].note = std::move(note);
    return *this;
  }
  // Files keep no notes, as on a file system without attributes.
  MemoryFiles& NoNotes() {
    no_notes_ = true;
    return *this;
  }
  // Reading the facts of an open file fails.
  MemoryFiles& FailStat() {
    fail_stat_ = true;
    return *this;
  }
  // Closing a file fails, as a full disk can make it.
  MemoryFiles& FailClose() {
    fail_close_ = true;
    return *this;
  }
  std::optional<std::string> Note(const std::string& path) const {
    auto it = entries_.find(path);
    return it == entries_.end() ? std::nullopt : it->second.note;
  }

  // A file another run holds locked.
  MemoryFiles& PutHeld(const std::string& path, std::string content) {
    entries_[path] = Entry{.content = std::move(content), .held = true};
    return *this;
  }
  // Writes to every file fail as on a full disk.
  MemoryFiles& FillDisk() {
    full_ = true;
    return *this;
  }

  // The file's content; nullopt when there is none.
  std::optional<std::string> Contents(const std::string& path) const {
    auto it = entries_.find(path);
    if (it == entries_.end() || it->second.type != Type::kRegular) return std::nullopt;
    return it->second.content;
  }

  std::expected<std::string, platform::FileError> Read(const std::string& path, std::size_t limit) override {
    auto it = entries_.find(path);
    if (it == entries_.end()) return std::unexpected(Absent(path));
    if (it->second.type == Type::kFolder) {
      return std::unexpected(platform::FileError{.text = "read " + path + ": Is a directory"});
    }
    if (it->second.type == Type::kDevice) {
      return std::unexpected(platform::FileError{.kind = platform::FileError::Kind::kNotRegular});
    }
    if (it->second.content.size() > limit) {
      return std::unexpected(platform::FileError{.kind = platform::FileError::Kind::kTooLarge});
    }
    return it->second.content;
  }

  std::expected<std::unique_ptr<platform::OutputFile>, platform::FileError> OpenOutput(
      const std::string& path, platform::OutputMode mode) override {
    auto it = entries_.find(path);
    if (it == entries_.end()) {
      // A new file needs its folder: the current one, or one put here.
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) {
        auto folder = entries_.find(path.substr(0, slash));
        if (folder == entries_.end() && mode == platform::OutputMode::kAppendExisting) {
          return std::unexpected(platform::FileError{.kind = platform::FileError::Kind::kNoFolder,
                                                     .text = Absent(path).text});
        }
        if (folder == entries_.end()) return std::unexpected(platform::FileError{.text = Absent(path).text});
        if (folder->second.type != Type::kFolder) {
          return std::unexpected(platform::FileError{.kind = mode == platform::OutputMode::kAppendExisting
                                                                         ? platform::FileError::Kind::kNoFolder
                                                                         : platform::FileError::Kind::kOther,
                                                     .text = "open " + path + ": Not a directory"});
        }
      }
      if (mode == platform::OutputMode::kAppendExisting) return std::unexpected(Absent(path));
      it = entries_.emplace(path, Entry{}).first;
    } else if (it->second.type == Type::kFolder) {
      return std::unexpected(platform::FileError{.text = "open " + path + ": Is a directory"});
    }
    if (mode == platform::OutputMode::kReplace) it->second.content.clear();
    return std::make_unique<File>(*this, path);
  }

 private:
  enum class Type { kRegular, kFolder, kDevice, kSink };
  struct Entry {
    Type type = Type::kRegular;
    std::string content;
    bool held = false;  // locked by another run, or by an open file here
    bool standard_output = false;
    std::optional<std::string> note;
  };

  static platform::FileError Absent(const std::string& path) {
    return {.kind = platform::FileError::Kind::kAbsent, .text = "open " + path + ": No such file or directory"};
  }

  class File final : public platform::OutputFile {
   public:
    File(MemoryFiles& files, std::string path) : files_(files), path_(std::move(path)) {}
    ~File() override { Release(); }

    std::expected<void, std::string> Write(std::string_view data) override {
      if (files_.full_) return std::unexpected("write " + path_ + ": No space left on device");
      if (entry().type != Type::kSink) entry().content.append(data);
      return {};
    }
    std::expected<void, std::string> Close() override {
      Release();
      if (files_.fail_close_) return std::unexpected("close " + path_ + ": Input/output error");
      return {};
    }
    std::expected<void, std::string> Truncate(std::int64_t size) override {
      if (entry().type != Type::kSink) entry().content.resize(static_cast<std::size_t>(size));
      return {};
    }
    platform::Lock LockWhole() override {
      if (entry().type == Type::kSink) return platform::Lock::kBusy;  // a device must not be locked
      if (entry().held) return platform::Lock::kBusy;
      entry().held = locked_ = true;
      return platform::Lock::kLocked;
    }
    std::expected<platform::OutputFacts, std::string> Facts() override {
      if (files_.fail_stat_) return std::unexpected("stat " + path_ + ": Input/output error");
      return platform::OutputFacts{.size = static_cast<std::int64_t>(entry().content.size()),
                                   .regular = entry().type == Type::kRegular,
                                   .standard_output = entry().standard_output};
    }
    std::optional<std::string> ReadNote() override { return files_.no_notes_ ? std::nullopt : entry().note; }
    std::expected<void, std::string> WriteNote(std::string_view note) override {
      if (!files_.no_notes_) entry().note = std::string(note);
      return {};
    }

   private:
    Entry& entry() { return files_.entries_[path_]; }
    void Release() {
      if (locked_) entry().held = false;
      locked_ = false;
    }

    MemoryFiles& files_;
    std::string path_;
    bool locked_ = false;
  };

  std::map<std::string, Entry> entries_;
  bool full_ = false;
  bool no_notes_ = false;
  bool fail_stat_ = false;
  bool fail_close_ = false;
};

}  // namespace ob::fake
