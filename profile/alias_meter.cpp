// Measuring what an alias expands to.
#include "profile/alias_meter.h"

#include <utility>
#include <vector>

namespace ob::profile {

std::uint64_t ExpandedUnits(const Document& doc, std::uint32_t n, std::uint64_t limit) {
  std::uint64_t units = 0;
  // A stack of node ranges still to walk, in place of recursion, so deeply nested aliases cannot
  // exhaust the call stack.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> todo{{n, doc.next(n)}};
  while (!todo.empty() && units <= limit) {
    auto& [at, end] = todo.back();
    if (at >= end) {
      todo.pop_back();
      continue;
    }
    const std::uint32_t i = at++;
    if (doc.kind(i) == Document::Kind::Alias) {
      const std::uint32_t target = doc.resolve(i);
      todo.emplace_back(target, doc.next(target));
      continue;
    }
    units += 1;
    if (doc.kind(i) == Document::Kind::Text) units += doc.text(i).size();
  }
  return units;
}

}  // namespace ob::profile
