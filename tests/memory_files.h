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
      if (mode == platform::OutputMode::kAppendExisting) return std::unexpected(Absent(path));
      // A new file needs its folder: the current one, or one put here.
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) {
        auto folder = entries_.find(path.substr(0, slash));
        if (folder == entries_.end()) return std::unexpected(platform::FileError{.text = Absent(path).text});
        if (folder->second.type != Type::kFolder) {
          return std::unexpected(platform::FileError{.text = "open " + path + ": Not a directory"});
        }
      }
      it = entries_.emplace(path, Entry{}).first;
    } else if (it->second.type == Type::kFolder) {
      return std::unexpected(platform::FileError{.text = "open " + path + ": Is a directory"});
    }
    if (mode == platform::OutputMode::kReplace) it->second.content.clear();
    return std::make_unique<File>(*this, path);
  }

 private:
  enum class Type { kRegular, kFolder, kDevice };
  struct Entry {
    Type type = Type::kRegular;
    std::string content;
    bool held = false;  // locked by another run, or by an open file here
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
      entry().content.append(data);
      return {};
    }
    std::expected<void, std::string> Close() override {
      Release();
      return {};
    }
    platform::Lock LockWhole() override {
      if (entry().held) return platform::Lock::kBusy;
      entry().held = locked_ = true;
      return platform::Lock::kLocked;
    }
    std::int64_t Size() override { return static_cast<std::int64_t>(entry().content.size()); }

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
};

}  // namespace ob::fake
