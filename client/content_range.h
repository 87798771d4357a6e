// The total size a download answer states in its "Content-Range" header, and
// the part of it that the progress display counts towards.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ob {

struct RangeTotal {
  enum class Kind {
    kUnstated,  // no "/" in the header (or no header): size not stated
    kStated,    // `total` holds the stated size (may be 0 or negative)
    kInvalid,   // the text after "/" is not a 64-bit decimal integer
  };
  Kind kind = Kind::kUnstated;
  std::int64_t total = 0;
};

// The text after the first "/" of `content_range`, up to a second "/" if
// any, read as an optional sign followed by decimal digits only
// ("bytes 0-1023/4096" states 4096; ".../*" is invalid).
RangeTotal ParseRangeTotal(std::string_view content_range);

// The byte positions "S-E" of "bytes S-E/T" (the unit may be any word).
// Absent for "bytes */T", a header of only a total, or text that does not
// hold two non-negative decimal positions with S <= E.
struct RangeSpan {
  std::int64_t first = 0;
  std::int64_t last = 0;
};
std::optional<RangeSpan> ParseRangeSpan(std::string_view content_range);

// How many bytes the answer must bring when `existing` are already there:
// E-S+1 when the range names its positions, else total less existing when
// the total is stated and above it; -1 when nothing says.
std::int64_t ExpectedBytes(std::string_view content_range, std::int64_t existing);

// What is still missing when `existing` bytes are already there: total less
// existing when that is above 0, else the whole total.
std::int64_t DisplayTotal(std::int64_t total, std::int64_t existing);

}  // namespace ob
