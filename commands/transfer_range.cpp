#include "commands/transfer_range.h"

#include <charconv>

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

std::int64_t DisplayTotal(std::int64_t total, std::int64_t existing) {
  // Compared rather than subtracted first, so that no value can overflow.
  return existing >= 0 && total > existing ? total - existing : total;
}

}  // namespace ob
