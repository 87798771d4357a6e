// The system's files on a real disk: reading only regular files, writing
// with the system's error texts, the lock one run holds, and the permissions
// of a new file. Everything above them is tried over files in memory.
#include <sys/stat.h>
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
  const std::string sparse = Put("sparse", "");
  ASSERT_EQ(::truncate(sparse.c_str(), std::int64_t{40} << 30), 0);
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> content;
    Kind kind = Kind::kOther;
    std::string text = "";
    std::size_t limit = SIZE_MAX;
  } cases[] = {
      {"regular", regular, std::string("a\0b\r\n", 5)},
      {"link to a regular file", Path("link"), std::string("a\0b\r\n", 5)},
      {"missing", Path("none"), {}, Kind::kAbsent, "open " + Path("none") + ": No such file or directory"},
      {"folder", Path("folder"), {}, Kind::kOther, "read " + Path("folder") + ": Is a directory"},
      {"FIFO", Path("fifo"), {}, Kind::kNotRegular},
      {"link to a device", Path("zero"), {}, Kind::kNotRegular},
      {"larger than the limit", regular, {}, Kind::kTooLarge, "", 4},
      {"exactly the limit", regular, std::string("a\0b\r\n", 5), Kind::kOther, "", 5},
      // 40 GB that take no disk: refused before any memory is taken for them.
      {"sparse, far beyond the limit", sparse, {}, Kind::kTooLarge, "", std::size_t{1} << 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = files_.Read(c.path, c.limit);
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
  EXPECT_EQ(appended->Size(), 3);
  ASSERT_TRUE(appended->Write("+new").has_value());
  EXPECT_EQ(appended->Size(), 7);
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
      // A path that cannot be looked up holds no file either: the output is
      // then made when the data comes, and fails there.
      {"below a regular file", regular + "/x", OutputMode::kAppendExisting, Kind::kAbsent,
       "open " + regular + "/x: Not a directory"},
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

}  // namespace
}  // namespace ob::platform
