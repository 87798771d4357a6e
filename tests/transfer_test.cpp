// The pieces of the stream and download commands below the handlers: the
// total of "Content-Range", the display total, and the output file.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <sstream>

#include "commands/transfer_output.h"
#include "client/content_range.h"
#include "tests/memory_files.h"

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

// The output file as the commands look it up and hold it, over files in
// memory; the system's own files are tried in files_test.
class OutputFile : public ::testing::Test {
 protected:
  static void WriteAndClose(Sink& sink, std::string_view data) {
    ASSERT_TRUE(sink.Write(data).has_value());
    ASSERT_TRUE(sink.Close().has_value());
  }
  static constexpr const char* kBusy = "Another download or stream is using events.json; the file was left unchanged.";

  fake::MemoryFiles files_;
};

TEST_F(OutputFile, LookUpTellsStandardOutputExistenceAndSize) {
  files_.Put("there", std::string(1024, 'x'));
  auto dash = LookUpOutput(files_, "-");
  ASSERT_TRUE(dash.has_value());
  EXPECT_TRUE(dash->to_stdout);
  EXPECT_EQ(dash->size, 0);
  auto missing = LookUpOutput(files_, "missing");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->to_stdout);
  EXPECT_FALSE(missing->exists);
  EXPECT_EQ(missing->size, 0);
  EXPECT_EQ(missing->file, nullptr);
  EXPECT_EQ(files_.Contents("missing"), std::nullopt);  // made only when data comes
  auto existing = LookUpOutput(files_, "there");
  ASSERT_TRUE(existing.has_value()) << existing.error().text;
  EXPECT_FALSE(existing->to_stdout);
  EXPECT_TRUE(existing->exists);
  EXPECT_EQ(existing->size, 1024);
  ASSERT_NE(existing->file, nullptr);
  WriteAndClose(*existing->file, "+");
  EXPECT_EQ(files_.Contents("there"), std::string(1024, 'x') + "+");
}

TEST_F(OutputFile, LookUpFailuresAreTheSystemsText) {
  files_.PutFolder("folder");
  auto folder = LookUpOutput(files_, "folder");
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().kind, FailureKind::kOutput);
  EXPECT_EQ(folder.error().text, "open folder: Is a directory");
  auto nowhere = LookUpOutput(files_, "none/x");
  ASSERT_FALSE(nowhere.has_value());
  EXPECT_EQ(nowhere.error().kind, FailureKind::kNotFound);
}

// A file that appeared with data after the look-up found none would be
// continued with data from byte 0: it is left alone.
TEST_F(OutputFile, AFileThatAppearedWithDataIsLeftAlone) {
  files_.Put("events.json", "old");
  auto late = OpenOutputFile(files_, "events.json");
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().kind, FailureKind::kBusy);
  EXPECT_EQ(late.error().text, kBusy);
  EXPECT_EQ(files_.Contents("events.json"), "old");

  auto created = OpenOutputFile(files_, "new.json");
  ASSERT_TRUE(created.has_value()) << created.error().text;
  EXPECT_EQ(created->size, 0);
  WriteAndClose(*created->sink, "data");
  EXPECT_EQ(files_.Contents("new.json"), "data");
}

// One run at a time per file: a second one is refused while the first holds
// it, and may go once the first has closed it.
TEST_F(OutputFile, OneWriterAtATime) {
  files_.Put("events.json", "old");
  auto first = LookUpOutput(files_, "events.json");
  ASSERT_TRUE(first.has_value()) << first.error().text;
  auto second = OpenOutputFile(files_, "events.json");
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().kind, FailureKind::kBusy);
  EXPECT_EQ(second.error().text, kBusy);
  auto again = LookUpOutput(files_, "events.json");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind, FailureKind::kBusy);
  EXPECT_EQ(again.error().text, kBusy);
  WriteAndClose(*first->file, "+new");
  auto after = LookUpOutput(files_, "events.json");
  ASSERT_TRUE(after.has_value()) << after.error().text;
  EXPECT_EQ(after->size, 7);
  EXPECT_EQ(files_.Contents("events.json"), "old+new");
}

// A stream whose every write fails, as standard output on a full disk does,
// leaving a reason in errno that only standard output's own buffer would
// keep (the end-to-end tests see that one).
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
  EXPECT_EQ(written.error(), "write /dev/stdout: Input/output error");
}

}  // namespace
}  // namespace ob
