// The key table: every key of every record, and how a given key matches a
// member key regardless of case.
#include "profile/keys.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/ascii.h"

namespace ob::profile {

namespace {

// Every key of every record, found by walking the records from the profile
// down through the types of their members.
void CollectKeys(const std::string&, std::vector<std::string_view>&) {}
void CollectKeys(const std::uint32_t&, std::vector<std::string_view>&) {}
template <class T>
void CollectKeys(const List<T>&, std::vector<std::string_view>& keys);
template <Record R>
void CollectKeys(const std::optional<R>&, std::vector<std::string_view>& keys);
template <Record R>
void CollectKeys(const R& r, std::vector<std::string_view>& keys) {
  Fields(r, [&](std::string_view key, const auto& member) {
    keys.push_back(key);
    CollectKeys(member, keys);
  });
}
template <class T>
void CollectKeys(const List<T>&, std::vector<std::string_view>& keys) {
  CollectKeys(T{}, keys);
}
template <Record R>
void CollectKeys(const std::optional<R>&, std::vector<std::string_view>& keys) {
  CollectKeys(R{}, keys);
}

}  // namespace

bool NamesAMember(const Document::Dialect& d, std::string_view key) {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> all;
    CollectKeys(Profile{}, all);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  }();
  if (std::binary_search(keys.begin(), keys.end(), key)) return true;
  if (!d.fold_keys) return false;
  for (std::string_view k : keys)
    if (FoldEqual(key, k)) return true;
  return false;
}

// Member keys are ASCII. Besides the ASCII letters, only KELVIN SIGN (which
// folds to k) and LATIN SMALL LETTER LONG S (which folds to s) match an ASCII
// letter regardless of case.
bool FoldEqual(std::string_view given, std::string_view key) {
  std::size_t i = 0;
  for (char want : key) {
    if (i >= given.size()) return false;
    unsigned char c = static_cast<unsigned char>(given[i]);
    if (c < 0x80) {
      if (ToLower(static_cast<char>(c)) != ToLower(want)) return false;
      ++i;
    } else if (want == 'k' && given.substr(i, 3) == "\xE2\x84\xAA") {
      i += 3;
    } else if (want == 's' && given.substr(i, 2) == "\xC5\xBF") {
      i += 2;
    } else {
      return false;
    }
  }
  return i == given.size();
}

}  // namespace ob::profile
