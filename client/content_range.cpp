#include "client/content_range.h"

#include <charconv>
#include <cstdint>
#include <optional>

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

ContentRange ParseContentRange(std::string_view content_range) {
  ContentRange range;
  range.total = ParseRangeTotal(content_range);
  std::string_view text = content_range.substr(0, content_range.find('/'));
  // The unit and the blanks after it; with no blank there is no position.
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return range;
  text = text.substr(blank + 1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text == "*") return range;

  range.positions = ContentRange::Positions::kUnreadable;
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return range;
  auto first = Position(text.substr(0, dash));
  auto last = Position(text.substr(dash + 1));
  if (!first || !last || *last < *first) return range;
  // A stated total bounds the positions; a total that cannot be read is the
  // caller's to refuse.
  if (range.total.kind == RangeTotal::Kind::kStated && *last >= range.total.total) return range;
  range.positions = ContentRange::Positions::kStated;
  range.first = *first;
  range.last = *last;
  return range;
}

std::int64_t DisplayTotal(std::int64_t total, std::int64_t existing) {
  // Compared rather than subtracted first, so that no value can overflow.
  return existing >= 0 && total > existing ? total - existing : total;
}

}  // namespace ob
