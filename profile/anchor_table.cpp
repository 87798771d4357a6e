// The anchor table: linear probing over a power-of-two number of slots, kept
// at most half full.
#include "profile/anchor_table.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace ob::profile {

void AnchorTable::Set(std::string_view name, std::uint32_t node) {
  // Counts the entry about to be added: with 16 slots, a ninth entry makes 18 > 16 and doubles the
  // table. Growing comes first because it replaces `slots_`, which `slot` refers to.
  if (2 * (entries_.size() + 1) > slots_.size()) Grow();
  std::uint32_t& slot = slots_[Find(name, slots_)];
  if (slot != 0) {
    entries_[slot - 1].node = node;
    return;
  }
  entries_.push_back(Entry{static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), node});
  names_.append(name);
  slot = static_cast<std::uint32_t>(entries_.size());
}

std::uint32_t AnchorTable::Get(std::string_view name, std::uint32_t missing) const {
  // Without slots the mask in Find would wrap around and the probe would read out of bounds.
  if (slots_.empty()) return missing;
  const std::uint32_t slot = slots_[Find(name, slots_)];
  return slot == 0 ? missing : entries_[slot - 1].node;
}

std::string_view AnchorTable::Name(std::uint32_t slot) const {
  const Entry& e = entries_[slot - 1];
  return std::string_view(names_).substr(e.name, e.length);
}

std::size_t AnchorTable::Find(std::string_view name, const std::vector<std::uint32_t>& slots) const {
  const std::size_t mask = slots.size() - 1;
  // Masking works as modulo for a power of two: with 16 slots, 15 is followed by 0. An empty slot
  // must exist, or probing for an absent name would not end.
  std::size_t i = std::hash<std::string_view>{}(name) & mask;
  while (slots[i] != 0 && Name(slots[i]) != name) i = (i + 1) & mask;
  return i;
}

void AnchorTable::Grow() {
  std::vector<std::uint32_t> bigger(std::max<std::size_t>(16, 2 * slots_.size()), 0);
  // A name's place depends on the mask, so each is probed again.
  for (std::uint32_t e = 1; e <= entries_.size(); ++e) bigger[Find(Name(e), bigger)] = e;
  slots_ = std::move(bigger);
}

}  // namespace ob::profile
