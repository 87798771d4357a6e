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

// Positions are proven only when they are two numbers that fit, in order,
// and inside a stated total; anything else is unreadable, not absent.
TEST(ParseContentRange, StatesPositionsOnlyWhenTheyAddUp) {
  using P = ContentRange::Positions;
  struct Case {
    const char* header;
    P positions;
    std::int64_t first, last;
  } kCases[] = {
      {"bytes 1000-4999/5000", P::kStated, 1000, 4999},
      {"bytes 0-9", P::kStated, 0, 9},  // no total: nothing bounds the last
      {"bytes  0-9 /10", P::kStated, 0, 9},
      {"bytes 0-9/*", P::kStated, 0, 9},
      {"", P::kAbsent},
      {"bytes */5000", P::kAbsent},
      {"/5000", P::kAbsent},
      {"bytes/5000", P::kAbsent},
      {"bytes -1000-99999/100000", P::kUnreadable},
      {"bytes +0-99999/100000", P::kUnreadable},
      {"bytes 99999999999999999999-99999/100000", P::kUnreadable},
      {"bytes 5-4/10", P::kUnreadable},             // backwards
      {"bytes 0-100000/100000", P::kUnreadable},    // the last at the total
      {"bytes 0-100099/100000", P::kUnreadable},    // beyond it
      {"bytes 0-9/0", P::kUnreadable},              // nothing to lie in
      {"bytes 0-x/10", P::kUnreadable},
      {"bytes 5/10", P::kUnreadable},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.header);
    const ContentRange got = ParseContentRange(c.header);
    EXPECT_EQ(got.positions, c.positions);
    if (c.positions == P::kStated) {
      EXPECT_EQ(got.first, c.first);
      EXPECT_EQ(got.last, c.last);
    }
  }
  EXPECT_EQ(ParseContentRange("bytes 0-9223372036854775807").Length(), LLONG_MAX);
  EXPECT_EQ(ParseContentRange("bytes 10-19/20").Length(), 10);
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
  auto dash = LookUpOutput("-");
  ASSERT_TRUE(dash.has_value());
  EXPECT_TRUE(dash->to_stdout);
  EXPECT_EQ(dash->size, 0);
  auto missing = LookUpOutput(Path("missing"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->to_stdout);
  EXPECT_FALSE(missing->exists);
  EXPECT_EQ(missing->size, 0);
  EXPECT_EQ(missing->file, nullptr);
  auto existing = LookUpOutput(there);
  ASSERT_TRUE(existing.has_value()) << existing.error();
  EXPECT_FALSE(existing->to_stdout);
  EXPECT_TRUE(existing->exists);
  EXPECT_EQ(existing->size, 1024);
  ASSERT_NE(existing->file, nullptr);
  WriteAndClose(*existing->file, "+");
  EXPECT_EQ(Contents(there).size(), 1025u);
}

TEST_F(OutputFile, AppendsAndNeverTruncates) {
  const std::string path = Path("events.json");
  Put(path, "old");
  auto sink = OpenOutputFile(path, true);
  ASSERT_TRUE(sink.has_value()) << sink.error();
  EXPECT_EQ(sink->size, 3);
  WriteAndClose(*sink->sink, "+new");
  EXPECT_EQ(Contents(path), "old+new");

  // A file that appeared with data after the look-up found none would be
  // continued with data from byte 0: it is left alone.
  auto late = OpenOutputFile(path, false);
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error(), "Another download or stream is using " + path + "; the file was left unchanged.");
  EXPECT_EQ(Contents(path), "old+new");
}

// One run at a time per file: a second one, here or in another process, is
// refused while the first holds it, and may go once the first has closed it.
TEST_F(OutputFile, OneWriterAtATime) {
  const std::string path = Path("events.json");
  Put(path, "old");
  auto first = LookUpOutput(path);
  ASSERT_TRUE(first.has_value()) << first.error();
  for (bool exists : {true, false}) {
    auto second = OpenOutputFile(path, exists);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), "Another download or stream is using " + path + "; the file was left unchanged.");
  }
  auto again = LookUpOutput(path);
  ASSERT_FALSE(again.has_value());
  WriteAndClose(*first->file, "+new");
  auto after = LookUpOutput(path);
  ASSERT_TRUE(after.has_value()) << after.error();
  EXPECT_EQ(after->size, 7);
  EXPECT_EQ(Contents(path), "old+new");
}

TEST_F(OutputFile, CreatesWithEveryonesReadWriteLessTheUmask) {
  for (mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const std::string path = Path(("created-" + std::to_string(mask)).c_str());
    const mode_t saved = ::umask(mask);
    auto sink = OpenOutputFile(path, false);
    ::umask(saved);
    ASSERT_TRUE(sink.has_value()) << sink.error();
    WriteAndClose(*sink->sink, "data");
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
  auto written = full->sink->Write(std::string(100000, 'x'));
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
