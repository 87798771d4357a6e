#include "client/content_range.h"

#include <charconv>
#include <cstdint>

namespace ob {

RangeTotal ParseRangeTotal(std::string_view content_range) {
  const std::size_t slash = content_range.find('/');
  if (slash == std::string_view::npos) return {};
  std::string_view text = content_range.substr(slash + 1);
  text = text.substr(0, text.find('/'));
  const RangeTotal invalid{RangeTotal::Kind::kInvalid, 0};
  // from_chars takes a "-" but no "+"; either sign must be followed by a digit.
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const std::string_view unsigned_part = digits.starts_with('-') ? digits.substr(1) : digits;
  if (unsigned_part.empty() || unsigned_part.front() < '0' || unsigned_part.front() > '9') {
    return invalid;
  }
  if (text.front() == '+' && digits.front() == '-') return invalid;
  std::int64_t total = 0;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, total, 10);
  if (ec != std::errc() || ptr != end) return invalid;
  return {RangeTotal::Kind::kStated, total};
}

namespace {

std::optional<std::int64_t> Position(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<RangeSpan> ParseRangeSpan(std::string_view content_range) {
  std::string_view text = content_range.substr(0, content_range.find('/'));
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  text = text.substr(blank + 1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto first = Position(text.substr(0, dash));
  auto last = Position(text.substr(dash + 1));
  if (!first || !last || *last < *first) return std::nullopt;
  return RangeSpan{*first, *last};
}

std::int64_t ExpectedBytes(std::string_view content_range, std::int64_t existing) {
  if (auto span = ParseRangeSpan(content_range)) {
    // No overflow: last <= INT64_MAX and first >= 0.
    return span->last - span->first + (span->last < INT64_MAX ? 1 : 0);
  }
  const RangeTotal total = ParseRangeTotal(content_range);
  if (total.kind == RangeTotal::Kind::kStated && total.total > existing && existing >= 0) {
    return total.total - existing;
  }
  return -1;
}

std::int64_t DisplayTotal(std::int64_t total, std::int64_t existing) {
  // Compared rather than subtracted first, so that no value can overflow.
  return existing >= 0 && total > existing ? total - existing : total;
}

}  // namespace ob
