// The system's files on a real disk: reading only regular files, writing
// with the system's error texts, the lock one run holds, and the permissions
// of a new file. Everything above them is tried over files in memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"

namespace ob::platform {
namespace {

namespace fs = std::filesystem;
using Kind = FileError::Kind;

class SystemFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cfob-files-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Put(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::unique_ptr<OutputFile> Open(const std::string& path, OutputMode mode) {
    auto file = SystemFiles().OpenOutput(path, mode);
    EXPECT_TRUE(file.has_value()) << file.error().text;
    return file ? std::move(*file) : nullptr;
  }

  fs::path dir_;
  Files& files_ = SystemFiles();
};

TEST_F(SystemFilesTest, ReadsOnlyRegularFiles) {
  const std::string regular = Put("regular", std::string("a\0b\r\n", 5));
  fs::create_symlink(regular, Path("link"));
  fs::create_directory(Path("folder"));
  // A FIFO without a writer and an endless device: refused without waiting.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Path("zero"));
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> content;
    Kind kind = Kind::kOther;
    std::string text = "";
  } cases[] = {
      {"regular", regular, std::string("a\0b\r\n", 5)},
      {"link to a regular file", Path("link"), std::string("a\0b\r\n", 5)},
      {"missing", Path("none"), {}, Kind::kAbsent, "open " + Path("none") + ": No such file or directory"},
      {"folder", Path("folder"), {}, Kind::kOther, "read " + Path("folder") + ": Is a directory"},
      {"FIFO", Path("fifo"), {}, Kind::kNotRegular},
      {"link to a device", Path("zero"), {}, Kind::kNotRegular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = files_.Read(c.path);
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

TEST_F(SystemFilesTest, AppendsWithoutTruncatingAndReplacesWhole) {
  const std::string path = Put("events.json", "old");
  auto appended = Open(path, OutputMode::kAppendExisting);
  ASSERT_NE(appended, nullptr);
  EXPECT_EQ(appended->Facts()->size, 3);
  ASSERT_TRUE(appended->Write("+new").has_value());
  EXPECT_EQ(appended->Facts()->size, 7);
  ASSERT_TRUE(appended->Close().has_value());
  EXPECT_EQ(Contents(path), "old+new");

  auto replaced = Open(path, OutputMode::kReplace);
  ASSERT_NE(replaced, nullptr);
  ASSERT_TRUE(replaced->Write("x").has_value());
  ASSERT_TRUE(replaced->Close().has_value());
  EXPECT_EQ(Contents(path), "x");
}

TEST_F(SystemFilesTest, CreatesWithItsModeLessTheUmask) {
  for (mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
    for (auto [mode, bits] : {std::pair{OutputMode::kAppendOrCreate, 0666}, std::pair{OutputMode::kReplace, 0644}}) {
      SCOPED_TRACE(std::to_string(mask) + " " + std::to_string(bits));
      const std::string path = Path("created-" + std::to_string(mask) + "-" + std::to_string(bits));
      const mode_t saved = ::umask(mask);
      auto file = Open(path, mode);
      ::umask(saved);
      ASSERT_NE(file, nullptr);
      ASSERT_TRUE(file->Write("data").has_value());
      ASSERT_TRUE(file->Close().has_value());
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(bits) & ~mask);
      EXPECT_EQ(Contents(path), "data");
    }
  }
}

// One holder at a time, in this process or another: the lock goes with the
// open file and is released when it is closed.
TEST_F(SystemFilesTest, OneLockAtATime) {
  const std::string path = Put("events.json", "old");
  auto first = Open(path, OutputMode::kAppendExisting);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->LockWhole(), Lock::kLocked);
  auto second = Open(path, OutputMode::kAppendOrCreate);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->LockWhole(), Lock::kBusy);
  ASSERT_TRUE(first->Close().has_value());
  EXPECT_EQ(second->LockWhole(), Lock::kLocked);
}

TEST_F(SystemFilesTest, OutputFailuresCarryTheSystemsText) {
  const std::string regular = Put("regular", "x");
  struct Case {
    const char* name;
    std::string path;
    OutputMode mode;
    Kind kind;
    std::string text;
  } cases[] = {
      {"absent", Path("none"), OutputMode::kAppendExisting, Kind::kAbsent,
       "open " + Path("none") + ": No such file or directory"},
      // No file can be made where the folder is missing: told at once.
      {"below a regular file", regular + "/x", OutputMode::kAppendExisting, Kind::kNoFolder,
       "open " + regular + "/x: Not a directory"},
      {"in a missing folder", Path("no/x"), OutputMode::kAppendExisting, Kind::kNoFolder,
       "open " + Path("no/x") + ": No such file or directory"},
      {"no such folder", Path("no/such/dir"), OutputMode::kAppendOrCreate, Kind::kOther,
       "open " + Path("no/such/dir") + ": No such file or directory"},
      {"a folder", dir_.string(), OutputMode::kAppendExisting, Kind::kOther,
       "open " + dir_.string() + ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = files_.OpenOutput(c.path, c.mode);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind, c.kind);
    EXPECT_EQ(file.error().text, c.text);
  }

  auto full = Open("/dev/full", OutputMode::kAppendExisting);
  ASSERT_NE(full, nullptr);
  auto written = full->Write(std::string(100000, 'x'));
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "write /dev/full: No space left on device");
}


// The record beside a file's bytes: kept and read back through another
// opening, the bytes untouched; a device has no such record and is told
// apart from a regular file, and standard output is known by any name.
TEST_F(SystemFilesTest, KeepsANoteBesideTheBytesAndTellsWhatAFileIs) {
  const std::string path = Put("events.json", "0123456789");
  auto file = Open(path, OutputMode::kAppendExisting);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ReadNote(), std::nullopt);
  ASSERT_TRUE(file->WriteNote("note\nwith a line").has_value());
  ASSERT_TRUE(file->Truncate(4).has_value());
  ASSERT_TRUE(file->Close().has_value());
  EXPECT_EQ(Contents(path), "0123");
  auto again = Open(path, OutputMode::kAppendExisting);
  ASSERT_NE(again, nullptr);
  // Where the file system keeps no attributes, none comes back.
  if (auto note = again->ReadNote()) EXPECT_EQ(*note, "note\nwith a line");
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
  const std::string out = Put("stdout", "");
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
