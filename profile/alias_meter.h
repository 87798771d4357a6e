// What YAML aliases add to a document, metered against a budget, so that a
// few lines of text cannot expand into gigabytes when the document is checked
// and written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "profile/doc.h"

namespace ob::profile {

// Nodes plus text bytes of what node n expands to, every alias inside it
// counted as what it names: the measure of what an alias adds to the
// document. Counting stops once it passes `limit`.
[[nodiscard]] std::uint64_t ExpandedUnits(const Document& doc, std::uint32_t n, std::uint64_t limit);

// The budget of one text: what its aliases add, counted as nodes and text
// bytes, is capped at twice the text's size (plus a margin), far more than
// any real reuse of an anchor needs. What an anchor names is held once;
// only aliases count.
class AliasMeter {
 public:
  explicit AliasMeter(std::size_t text_size) : left_(2 * std::uint64_t{text_size} + 65536) {}

  // Charges an alias of node `target`; false, charging nothing, when what it
  // adds is past what is left.
  [[nodiscard]] bool Charge(const Document& doc, std::uint32_t target) {
    const std::uint64_t units = ExpandedUnits(doc, target, left_);
    if (units > left_) return false;
    left_ -= units;
    return true;
  }

 private:
  std::uint64_t left_;
};

}  // namespace ob::profile
