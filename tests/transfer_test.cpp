// The pieces of the stream and download commands below the handlers: the
// total of "Content-Range", the display total, and the output file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/transfer_output.h"
#include "client/content_range.h"

namespace ob {
namespace {

using Kind = RangeTotal::Kind;

TEST(ParseRangeTotal, ReadsTheTextAfterTheFirstSlash) {
  struct Case {
    const char* header;
    Kind kind;
    std::int64_t total;
  } kCases[] = {
      {"bytes 0-1023/4096", Kind::kStated, 4096},
      {"bytes 1000-4999/5000", Kind::kStated, 5000},
      {"bytes 0-1/7/8", Kind::kStated, 7},  // a second "/" ends the total
      {"/0", Kind::kStated, 0},
      {"bytes */+12", Kind::kStated, 12},
      {"bytes */-3", Kind::kStated, -3},
      {"x/9223372036854775807", Kind::kStated, LLONG_MAX},
      {"x/-9223372036854775808", Kind::kStated, LLONG_MIN},
      {"", Kind::kUnstated, 0},
      {"bytes 0-1023", Kind::kUnstated, 0},
      {"bytes 0-1023/*", Kind::kInvalid, 0},
      {"bytes 0-1023/", Kind::kInvalid, 0},
      {"bytes 0-1023//", Kind::kInvalid, 0},
      {"bytes 0-1023/ 4096", Kind::kInvalid, 0},
      {"bytes 0-1023/4096 ", Kind::kInvalid, 0},
      {"bytes 0-1023/4k", Kind::kInvalid, 0},
      {"bytes 0-1023/0x10", Kind::kInvalid, 0},
      {"bytes 0-1023/+-5", Kind::kInvalid, 0},
      {"bytes 0-1023/--5", Kind::kInvalid, 0},
      {"bytes 0-1023/+", Kind::kInvalid, 0},
      {"bytes 0-1023/-", Kind::kInvalid, 0},
      {"x/9223372036854775808", Kind::kInvalid, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.header);
    RangeTotal got = ParseRangeTotal(c.header);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.total, c.total);
  }
}

// The first byte decides whether an answer continues the file; the span or
// the total says how many bytes must follow.
TEST(ExpectedBytes, FromTheSpanElseTheTotalLessWhatIsThere) {
  struct Case {
    const char* header;
    std::int64_t existing;
    std::int64_t first;     // -1: no span
    std::int64_t expected;  // -1: not stated
  } kCases[] = {
      {"bytes 1000-4999/5000", 1000, 1000, 4000},
      {"bytes 0-99999/100000", 1000, 0, 100000},  // ignores SIZE: caught by the first byte
      {"bytes 5-4/10", 0, -1, 10},                // backwards span: the total counts
      {"bytes */5000", 1000, -1, 4000},
      {"bytes */5000", 6000, -1, -1},
      {"/5000", 0, -1, 5000},
      {"bytes 0-9", 0, 0, 10},
      {"bytes -1-9/10", 0, -1, 10},
      {"bytes 0-x/10", 0, -1, 10},
      {"", 0, -1, -1},
      {"bytes 0-9/*", 0, 0, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.header);
    auto span = ParseRangeSpan(c.header);
    EXPECT_EQ(span ? span->first : -1, c.first);
    EXPECT_EQ(ExpectedBytes(c.header, c.existing), c.expected);
  }
}

TEST(DisplayTotal, IsWhatIsStillMissingElseTheWholeTotal) {
  EXPECT_EQ(DisplayTotal(5000, 1000), 4000);
  EXPECT_EQ(DisplayTotal(5000, 0), 5000);
  EXPECT_EQ(DisplayTotal(5000, 5000), 5000);  // nothing missing: the whole total
  EXPECT_EQ(DisplayTotal(5000, 9000), 5000);  // file larger than the data
  EXPECT_EQ(DisplayTotal(0, 1000), 0);         // size not stated
  EXPECT_EQ(DisplayTotal(LLONG_MAX, 1), LLONG_MAX - 1);
}

class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("cfob-transfer-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteAndClose(Sink& sink, std::string_view data) {
    ASSERT_TRUE(sink.Write(data).has_value());
    ASSERT_TRUE(sink.Close().has_value());
  }

  std::filesystem::path dir_;
};

TEST_F(OutputFile, LookUpTellsStandardOutputExistenceAndSize) {
  const std::string there = Path("there");
  Put(there, std::string(1024, 'x'));
  OutputTarget dash = LookUpOutput("-");
  EXPECT_TRUE(dash.to_stdout);
  EXPECT_EQ(dash.size, 0);
  OutputTarget missing = LookUpOutput(Path("missing"));
  EXPECT_FALSE(missing.to_stdout);
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.size, 0);
  OutputTarget existing = LookUpOutput(there);
  EXPECT_FALSE(existing.to_stdout);
  EXPECT_TRUE(existing.exists);
  EXPECT_EQ(existing.size, 1024);
}

TEST_F(OutputFile, AppendsAndNeverTruncates) {
  const std::string path = Path("events.json");
  Put(path, "old");
  auto sink = OpenOutputFile(path, true);
  ASSERT_TRUE(sink.has_value()) << sink.error();
  WriteAndClose(**sink, "+new");
  EXPECT_EQ(Contents(path), "old+new");

  // A file that appeared after the look-up is continued, not emptied.
  auto late = OpenOutputFile(path, false);
  ASSERT_TRUE(late.has_value()) << late.error();
  WriteAndClose(**late, "+late");
  EXPECT_EQ(Contents(path), "old+new+late");
}

TEST_F(OutputFile, CreatesWithEveryonesReadWriteLessTheUmask) {
  for (mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const std::string path = Path(("created-" + std::to_string(mask)).c_str());
    const mode_t saved = ::umask(mask);
    auto sink = OpenOutputFile(path, false);
    ::umask(saved);
    ASSERT_TRUE(sink.has_value()) << sink.error();
    WriteAndClose(**sink, "data");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(Contents(path), "data");
  }
}

TEST_F(OutputFile, FailuresCarryTheSystemsText) {
  auto absent = OpenOutputFile(Path("no/such/dir"), false);
  ASSERT_FALSE(absent.has_value());
  EXPECT_EQ(absent.error(), "open " + Path("no/such/dir") + ": No such file or directory");

  auto gone = OpenOutputFile(Path("vanished"), true);  // existed at look-up, gone since
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error(), "open " + Path("vanished") + ": No such file or directory");

  auto dir = OpenOutputFile(dir_.string(), true);
  ASSERT_FALSE(dir.has_value());
  EXPECT_EQ(dir.error(), "open " + dir_.string() + ": Is a directory");

  auto full = OpenOutputFile("/dev/full", true);
  ASSERT_TRUE(full.has_value()) << full.error();
  auto written = (*full)->Write(std::string(100000, 'x'));
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "write /dev/full: No space left on device");
}

// A stream whose every write fails, as standard output on a full disk does.
class FailingBuf : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = ENOSPC;
    return 0;
  }
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(StreamSink, PassesBytesUnchangedAndReportsAFailingStream) {
  std::ostringstream out;
  auto sink = StreamSink(out);
  const std::string data("a\0b\r\n\xff", 6);
  ASSERT_TRUE(sink->Write(data).has_value());
  ASSERT_TRUE(sink->Close().has_value());
  EXPECT_EQ(out.str(), data);

  FailingBuf buf;
  std::ostream broken(&buf);
  auto failing = StreamSink(broken);
  auto written = failing->Write("x");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "write /dev/stdout: No space left on device");
}

}  // namespace
}  // namespace ob
