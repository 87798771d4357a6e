// The download's "Content-Range" header: its total is stated exactly when the
// text after the first "/" (up to a second "/") is an optional sign and
// decimal digits that fit 64 bits; DisplayTotal never overflows; stated
// positions are sane.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "client/content_range.h"
#include "fuzz/check.h"

namespace {

using ob::fuzz::Check;

// An independent reading of the total, with a wide accumulator.
ob::RangeTotal Reference(std::string_view header) {
  auto slash = header.find('/');
  if (slash == std::string_view::npos) return {};
  std::string_view t = header.substr(slash + 1);
  t = t.substr(0, t.find('/'));
  const ob::RangeTotal invalid{ob::RangeTotal::Kind::kInvalid, 0};
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return invalid;
  __extension__ typedef __int128 Wide;  // wider than any total, to see overflow
  Wide v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return invalid;
    v = v * 10 + (c - '0');
    if (v > (static_cast<Wide>(INT64_MAX) + 1)) return invalid;
  }
  if (negative) v = -v;
  if (v > INT64_MAX || v < INT64_MIN) return invalid;
  return {ob::RangeTotal::Kind::kStated, static_cast<std::int64_t>(v)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view header(reinterpret_cast<const char*>(data), size);
  const ob::RangeTotal got = ob::ParseRangeTotal(header);
  const ob::RangeTotal want = Reference(header);
  Check(got.kind == want.kind, "the kind of the total differs");
  Check(got.kind != ob::RangeTotal::Kind::kStated || got.total == want.total,
        "the stated total differs");

  // Stated positions are never negative nor backwards, lie inside a stated
  // total, and their length is a count.
  const ob::ContentRange range = ob::ParseContentRange(header);
  if (range.positions == ob::ContentRange::Positions::kStated) {
    Check(range.first >= 0 && range.first <= range.last, "positions that are negative or backwards");
    Check(got.kind != ob::RangeTotal::Kind::kStated || range.last < got.total, "positions beyond the total");
    Check(range.Length() >= 1, "a span of no bytes");
  }

  if (size >= 16) {
    std::int64_t total = 0, existing = 0;
    std::memcpy(&total, data, 8);
    std::memcpy(&existing, data + 8, 8);
    const std::int64_t shown = ob::DisplayTotal(total, existing);
    Check(shown <= total || existing < 0, "more shown than the total");
  }
  return 0;
}
