// The files interface: the system's files on a real disk and the in-memory
// files the handler tests use run the same cases (reading only regular
// files, the system's error texts, appending and replacing, the lock one run
// holds), so that the fake's texts are the system's. The permissions of a
// new file and symbolic links are the real disk's alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/files.h"
#include "tests/memory_files.h"

namespace ob::platform {
namespace {

namespace fs = std::filesystem;
using Kind = FileError::Kind;

// A place to put files, on the real disk or in memory.
class Disk {
 public:
  virtual ~Disk() = default;
  virtual Files& files() = 0;
  virtual bool real() const = 0;
  // The folder every case works in, and a path in it.
  virtual std::string Dir() const = 0;
  std::string Path(const std::string& name) const { return Dir() + "/" + name; }
  virtual std::string Put(const std::string& name, const std::string& content) = 0;
  virtual std::string Folder(const std::string& name) = 0;
  // A FIFO without a writer: refused unread.
  virtual std::string Fifo(const std::string& name) = 0;
  virtual std::string Contents(const std::string& path) = 0;
  // A file whose writes fail as on a full disk.
  virtual std::string Full() = 0;
};

class RealDisk final : public Disk {
 public:
  RealDisk() {
    dir_ = fs::temp_directory_path() / ("cfob-files-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~RealDisk() override { fs::remove_all(dir_); }
  Files& files() override { return SystemFiles(); }
  bool real() const override { return true; }
  std::string Dir() const override { return dir_.string(); }
  std::string Put(const std::string& name, const std::string& content) override {
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
  }
  std::string Folder(const std::string& name) override {
    fs::create_directory(Path(name));
    return Path(name);
  }
  std::string Fifo(const std::string& name) override {
    EXPECT_EQ(::mkfifo(Path(name).c_str(), 0600), 0);
    return Path(name);
  }
  std::string Contents(const std::string& path) override {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Full() override { return "/dev/full"; }

 private:
  fs::path dir_;
};

class MemoryDisk final : public Disk {
 public:
  MemoryDisk() { files_.PutFolder(Dir()); }
  Files& files() override { return files_; }
  bool real() const override { return false; }
  std::string Dir() const override { return "work"; }
  std::string Put(const std::string& name, const std::string& content) override {
    files_.Put(Path(name), content);
    return Path(name);
  }
  std::string Folder(const std::string& name) override {
    files_.PutFolder(Path(name));
    return Path(name);
  }
  std::string Fifo(const std::string& name) override {
    files_.PutDevice(Path(name));
    return Path(name);
  }
  std::string Contents(const std::string& path) override { return files_.Contents(path).value_or(""); }
  std::string Full() override {
    files_.FillDisk();
    return Put("full", "");
  }

 private:
  fake::MemoryFiles files_;
};

enum class DiskKind { kSystem, kMemory };

class FilesTest : public ::testing::TestWithParam<DiskKind> {
 protected:
  void SetUp() override {
    if (GetParam() == DiskKind::kSystem) {
      disk_ = std::make_unique<RealDisk>();
    } else {
      disk_ = std::make_unique<MemoryDisk>();
    }
  }
  std::unique_ptr<OutputFile> Open(const std::string& path, OutputMode mode) {
    auto file = disk_->files().OpenOutput(path, mode);
    EXPECT_TRUE(file.has_value()) << file.error().text;
    return file ? std::move(*file) : nullptr;
  }
  std::unique_ptr<Disk> disk_;
};

TEST_P(FilesTest, ReadsOnlyRegularFiles) {
  Disk& d = *disk_;
  const std::string regular = d.Put("regular", std::string("a\0b\r\n", 5));
  const std::string folder = d.Folder("folder");
  const std::string fifo = d.Fifo("fifo");
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> content;
    Kind kind = Kind::kOther;
    std::string text = "";
    std::size_t limit = SIZE_MAX;
  } cases[] = {
      {"regular", regular, std::string("a\0b\r\n", 5)},
      {"missing", d.Path("none"), {}, Kind::kAbsent, "open " + d.Path("none") + ": No such file or directory"},
      {"folder", folder, {}, Kind::kOther, "read " + folder + ": Is a directory"},
      {"FIFO", fifo, {}, Kind::kNotRegular},
      {"larger than the limit", regular, {}, Kind::kTooLarge, "", 4},
      {"exactly the limit", regular, std::string("a\0b\r\n", 5), Kind::kOther, "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = d.files().Read(c.path, c.limit);
    if (c.content) {
      ASSERT_TRUE(read.has_value()) << read.error().text;
      EXPECT_EQ(*read, *c.content);
      continue;
    }
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, c.kind);
    EXPECT_EQ(read.error().text, c.text);
  }
}

TEST_P(FilesTest, AppendsWithoutTruncatingAndReplacesWhole) {
  const std::string path = disk_->Put("events.json", "old");
  auto appended = Open(path, OutputMode::kAppendExisting);
  ASSERT_NE(appended, nullptr);
  EXPECT_EQ(appended->Facts()->size, 3);
  ASSERT_TRUE(appended->Write("+new").has_value());
  EXPECT_EQ(appended->Facts()->size, 7);
  ASSERT_TRUE(appended->Close().has_value());
  EXPECT_EQ(disk_->Contents(path), "old+new");

  auto replaced = Open(path, OutputMode::kReplace);
  ASSERT_NE(replaced, nullptr);
  ASSERT_TRUE(replaced->Write("x").has_value());
  ASSERT_TRUE(replaced->Close().has_value());
  EXPECT_EQ(disk_->Contents(path), "x");

  auto created = Open(disk_->Path("new.json"), OutputMode::kAppendOrCreate);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Facts()->size, 0);
  ASSERT_TRUE(created->Write("y").has_value());
  ASSERT_TRUE(created->Close().has_value());
  EXPECT_EQ(disk_->Contents(disk_->Path("new.json")), "y");
}

// One holder at a time, in this process or another: the lock goes with the
// open file and is released when it is closed.
TEST_P(FilesTest, OneLockAtATime) {
  const std::string path = disk_->Put("events.json", "old");
  auto first = Open(path, OutputMode::kAppendExisting);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->LockWhole(), Lock::kLocked);
  auto second = Open(path, OutputMode::kAppendOrCreate);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->LockWhole(), Lock::kBusy);
  ASSERT_TRUE(first->Close().has_value());
  EXPECT_EQ(second->LockWhole(), Lock::kLocked);
}

TEST_P(FilesTest, OutputFailuresCarryTheSystemsText) {
  Disk& d = *disk_;
  const std::string regular = d.Put("regular", "x");
  struct Case {
    const char* name;
    std::string path;
    OutputMode mode;
    Kind kind;
    std::string text;
  } cases[] = {
      {"absent", d.Path("none"), OutputMode::kAppendExisting, Kind::kAbsent,
       "open " + d.Path("none") + ": No such file or directory"},
      // No file can be made where the folder is missing: told at once.
      {"below a regular file", regular + "/x", OutputMode::kAppendExisting, Kind::kNoFolder,
       "open " + regular + "/x: Not a directory"},
      {"in a missing folder", d.Path("no/x"), OutputMode::kAppendExisting, Kind::kNoFolder,
       "open " + d.Path("no/x") + ": No such file or directory"},
      {"created below a regular file", regular + "/x", OutputMode::kAppendOrCreate, Kind::kOther,
       "open " + regular + "/x: Not a directory"},
      {"no such folder", d.Path("no/such/dir"), OutputMode::kAppendOrCreate, Kind::kOther,
       "open " + d.Path("no/such/dir") + ": No such file or directory"},
      {"a folder", d.Dir(), OutputMode::kAppendExisting, Kind::kOther, "open " + d.Dir() + ": Is a directory"},
      {"a folder replaced", d.Dir(), OutputMode::kReplace, Kind::kOther, "open " + d.Dir() + ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = d.files().OpenOutput(c.path, c.mode);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind, c.kind);
    EXPECT_EQ(file.error().text, c.text);
  }

  const std::string full_path = d.Full();
  auto full = Open(full_path, OutputMode::kAppendExisting);
  ASSERT_NE(full, nullptr);
  auto written = full->Write(std::string(100000, 'x'));
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "write " + full_path + ": No space left on device");
}

INSTANTIATE_TEST_SUITE_P(Disks, FilesTest, ::testing::Values(DiskKind::kSystem, DiskKind::kMemory),
                         [](const ::testing::TestParamInfo<DiskKind>& info) {
                           return info.param == DiskKind::kSystem ? std::string("System") : std::string("Memory");
                         });

// What only a real disk has: symbolic links, devices, and the permissions of
// a new file.
class SystemFilesTest : public ::testing::Test {
 protected:
  std::unique_ptr<OutputFile> Open(const std::string& path, OutputMode mode) {
    auto file = files_.OpenOutput(path, mode);
    EXPECT_TRUE(file.has_value()) << file.error().text;
    return file ? std::move(*file) : nullptr;
  }
  RealDisk disk_;
  Files& files_ = SystemFiles();
};

// 40 GB that take no disk: refused before any memory is taken for them.
TEST_F(SystemFilesTest, RefusesAFileBeyondTheLimitUnread) {
  const std::string sparse = disk_.Put("sparse", "");
  ASSERT_EQ(::truncate(sparse.c_str(), std::int64_t{40} << 30), 0);
  auto read = files_.Read(sparse, std::size_t{1} << 30);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, Kind::kTooLarge);
}

TEST_F(SystemFilesTest, FollowsLinksToRegularFilesOnly) {
  const std::string regular = disk_.Put("regular", "a");
  fs::create_symlink(regular, disk_.Path("link"));
  fs::create_symlink("/dev/zero", disk_.Path("zero"));
  auto linked = files_.Read(disk_.Path("link"));
  ASSERT_TRUE(linked.has_value()) << linked.error().text;
  EXPECT_EQ(*linked, "a");
  // An endless device: refused without waiting.
  auto device = files_.Read(disk_.Path("zero"));
  ASSERT_FALSE(device.has_value());
  EXPECT_EQ(device.error().kind, Kind::kNotRegular);
}

TEST_F(SystemFilesTest, CreatesWithItsModeLessTheUmask) {
  for (mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
    for (auto [mode, bits] : {std::pair{OutputMode::kAppendOrCreate, 0666}, std::pair{OutputMode::kReplace, 0644}}) {
      SCOPED_TRACE(std::to_string(mask) + " " + std::to_string(bits));
      const std::string path = disk_.Path("created-" + std::to_string(mask) + "-" + std::to_string(bits));
      const mode_t saved = ::umask(mask);
      auto file = files_.OpenOutput(path, mode);
      ::umask(saved);
      ASSERT_TRUE(file.has_value()) << file.error().text;
      ASSERT_TRUE((*file)->Write("data").has_value());
      ASSERT_TRUE((*file)->Close().has_value());
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(bits) & ~mask);
      EXPECT_EQ(disk_.Contents(path), "data");
    }
  }
}


// The record beside a file's bytes: kept and read back through another
// opening, the bytes untouched; a device has no such record and is told
// apart from a regular file, and standard output is known by any name.
TEST_F(SystemFilesTest, KeepsANoteBesideTheBytesAndTellsWhatAFileIs) {
  const std::string path = disk_.Put("events.json", "0123456789");
  auto file = Open(path, OutputMode::kAppendExisting);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ReadNote(), std::nullopt);
  ASSERT_TRUE(file->WriteNote("note\nwith a line").has_value());
  ASSERT_TRUE(file->Truncate(4).has_value());
  ASSERT_TRUE(file->Close().has_value());
  EXPECT_EQ(disk_.Contents(path), "0123");
  auto again = Open(path, OutputMode::kAppendExisting);
  ASSERT_NE(again, nullptr);
  // Where the file system keeps no attributes, none comes back.
  if (auto note = again->ReadNote()) {
    EXPECT_EQ(*note, "note\nwith a line");
  }
  auto facts = again->Facts();
  ASSERT_TRUE(facts.has_value()) << facts.error();
  EXPECT_EQ(facts->size, 4);
  EXPECT_TRUE(facts->regular);
  EXPECT_FALSE(facts->standard_output);

  auto null = Open("/dev/null", OutputMode::kAppendExisting);
  ASSERT_NE(null, nullptr);
  auto device = null->Facts();
  ASSERT_TRUE(device.has_value()) << device.error();
  EXPECT_FALSE(device->regular);

  // Standard output on a file of ours, reached through /dev/stdout.
  const int saved = ::dup(1);
  const std::string out = disk_.Put("stdout", "");
  const int fd = ::open(out.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::dup2(fd, 1), 1);
  auto through = files_.OpenOutput("/dev/stdout", OutputMode::kAppendExisting);
  auto seen = through ? (*through)->Facts() : std::unexpected(std::string("not opened"));
  ::dup2(saved, 1);
  ::close(saved);
  ::close(fd);
  ASSERT_TRUE(seen.has_value()) << seen.error();
  EXPECT_TRUE(seen->standard_output);
  EXPECT_TRUE(seen->regular);
}

// A standard output another program made non-blocking is waited for, not
// given up at the first full pipe.
TEST_F(SystemFilesTest, WaitsForANonBlockingStandardOutput) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    ::fcntl(pipe_fds[1], F_SETFL, ::fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
    ::dup2(pipe_fds[1], 1);
    ::_exit(WriteStandardOutput(std::string(1 << 20, 'x')) == 0 ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::size_t read_total = 0;
  char buf[4096];
  ::usleep(100000);  // the pipe fills before anything is read
  while (true) {
    const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
    if (n <= 0) break;
    read_total += static_cast<std::size_t>(n);
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_total, std::size_t{1} << 20);
}

}  // namespace
}  // namespace ob::platform
