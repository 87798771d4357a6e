// YAML anchor names and the nodes they stand on: an open-addressing table
// over the names, so that a document of many anchors costs a few bytes for
// each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ob::profile {

class AnchorTable {
 public:
  // A later anchor of the same name takes the name over.
  void Set(std::string_view name, std::uint32_t node);
  // The node the name stands on, or `missing`.
  [[nodiscard]] std::uint32_t Get(std::string_view name, std::uint32_t missing) const;

 private:
  struct Entry {
    std::uint32_t name, length, node;  // the name's place in names_
  };
  std::string_view Name(std::uint32_t slot) const;
  // The slot that holds the name, or the empty one where it would go.
  std::size_t Find(std::string_view name, const std::vector<std::uint32_t>& slots) const;
  void Grow();

  std::vector<std::uint32_t> slots_;  // entry index plus one, 0 for an empty slot
  std::vector<Entry> entries_;
  std::string names_;
};

}  // namespace ob::profile
