// The view of a record that validation and writing read: for each member,
// the value a later key leaves in force.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "profile/doc.h"
#include "profile/fields.h"
#include "profile/keys.h"

namespace ob::profile {

// A record as validation and writing read it: for each member, the value
// node of the last key that names it (aliases followed), or kNone. A null
// or absent map gives a record whose members are all absent.
template <Record R>
class RecordView {
 public:
  RecordView(const Document& doc, std::uint32_t map) : doc_(doc) {
    chosen_.fill(Document::kNone);
    if (map == Document::kNone || doc.kind(map) != Document::Kind::Map) return;
    for (std::uint32_t k = map + 1; k < doc.next(map);) {
      std::uint32_t v = doc.next(k);
      std::string_view key;
      if (KeyText(doc, k, key)) {
        int i = MemberIndex<R>(doc.dialect(), key);
        if (i >= 0 && static_cast<std::size_t>(i) < kMaxMembers) chosen_[static_cast<std::size_t>(i)] = doc.resolve(v);
      }
      k = doc.next(v);
    }
  }
  // The value node of member i (in Fields order), or kNone.
  std::uint32_t member(std::size_t i) const { return chosen_[i]; }
  // The value node of the member with this key, or kNone.
  std::uint32_t operator[](std::string_view key) const {
    std::size_t i = 0, found = kMaxMembers;
    Fields(Shape<R>(), [&](std::string_view k, const auto&) {
      if (k == key) found = i;
      ++i;
    });
    return found < kMaxMembers ? chosen_[found] : Document::kNone;
  }
  const Document& doc() const { return doc_; }

 private:
  const Document& doc_;
  std::array<std::uint32_t, kMaxMembers> chosen_;
};

// The text of a text member's value: empty for an absent or null one.
inline std::string_view TextOf(const Document& doc, std::uint32_t n) {
  return n != Document::kNone && doc.kind(n) == Document::Kind::Text ? doc.text(n) : std::string_view();
}

// Whether a member's value is given and not null (a list or a record).
inline bool Present(const Document& doc, std::uint32_t n) {
  return n != Document::kNone && doc.kind(n) != Document::Kind::Null;
}

}  // namespace ob::profile
