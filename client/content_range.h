// What a transfer answer's "Content-Range" header says: the total size of
// the data and where the bytes of the body lie in it.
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

// The whole header: the total as ParseRangeTotal reads it, and the positions
// "S-E" of "<unit> S-E/T".
struct ContentRange {
  enum class Positions {
    kAbsent,      // no header, "<unit> */T", or a total alone: not stated
    kStated,      // first <= last, both >= 0, and last < total when one is stated
    kUnreadable,  // stated but not two such numbers: nothing can be proven
  };
  Positions positions = Positions::kAbsent;
  std::int64_t first = 0;
  std::int64_t last = 0;
  RangeTotal total;

  // The number of bytes the positions cover, when they are stated; it never
  // overflows (a last position of INT64_MAX counts as one short).
  std::int64_t Length() const { return last - first + (last < INT64_MAX ? 1 : 0); }
};
ContentRange ParseContentRange(std::string_view content_range);

// What is still missing when `existing` bytes are already there: total less
// existing when that is above 0, else the whole total.
std::int64_t DisplayTotal(std::int64_t total, std::int64_t existing);

}  // namespace ob
