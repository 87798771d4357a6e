// The key table: which key names which member of a record, as each dialect
// matches keys, and whether a key names a member of any record at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "profile/doc.h"
#include "profile/fields.h"

namespace ob::profile {

// More than any record has (the endpoint has nine).
inline constexpr std::size_t kMaxMembers = 12;

// Whether `given` equals the ASCII member key `key` regardless of case.
bool FoldEqual(std::string_view given, std::string_view key);

// Whether `key` names a member of any record, as the dialect matches keys.
// A value under a key that names none is never looked at, so the readers
// need not keep it (unless a YAML anchor inside it may be named later).
bool NamesAMember(const Document::Dialect& d, std::string_view key);

// The index of the member that `key` names in R, or -1: the exact key first,
// then, when the dialect folds keys, the first member it matches regardless
// of case.
template <Record R>
int MemberIndex(const Document::Dialect& d, std::string_view key) {
  int i = 0, found = -1;
  Fields(Shape<R>(), [&](std::string_view k, const auto&) {
    if (found < 0 && k == key) found = i;
    ++i;
  });
  if (found >= 0 || !d.fold_keys) return found;
  i = 0;
  Fields(Shape<R>(), [&](std::string_view k, const auto&) {
    if (found < 0 && FoldEqual(key, k)) found = i;
    ++i;
  });
  return found;
}

// The text of a key node, following an alias; false for a key that is not a
// scalar, which matches no member.
inline bool KeyText(const Document& doc, std::uint32_t key, std::string_view& out) {
  std::uint32_t k = doc.resolve(key);
  if (doc.kind(k) != Document::Kind::Text) return false;
  out = doc.text(k);
  return true;
}

}  // namespace ob::profile
