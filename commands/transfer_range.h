// The total size a download answer states in its "Content-Range" header, and
// the part of it that the progress display counts towards.
#pragma once

#include <cstdint>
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

// What is still missing when `existing` bytes are already there: total less
// existing when that is above 0, else the whole total.
std::int64_t DisplayTotal(std::int64_t total, std::int64_t existing);

}  // namespace ob
