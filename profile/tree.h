// What the profile readers, the validator and the writer share: the two
// dialects, the parsers that build the compact document, and the view of a
// record that picks, for each member, the value a later key leaves in force.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "profile/doc.h"
#include "profile/fields.h"
#include "util/jsons/utf8.h"

namespace ob::profile {

inline constexpr Document::Dialect kJsonDialect{"json", true, Document::Kind::Number, "a string", "an object",
                                                "an array"};
inline constexpr Document::Dialect kYamlDialect{"yaml", false, Document::Kind::Text, "a scalar", "a mapping",
                                                "a sequence"};

// The largest file the readers take: the document addresses its texts with
// 32 bits. (A text that grows past that as its bytes that are not UTF-8 are
// repaired is refused while it is read.)
inline constexpr std::size_t kMaxProfileText = std::size_t{1} << 30;

// A text with every byte that does not belong to a well-formed UTF-8
// sequence replaced by U+FFFD, made a piece at a time: a repaired copy of a
// large text (up to three times its size) is never held whole.
class RepairedText {
 public:
  explicit RepairedText(std::string_view text) : text_(text) {}

  // The next piece; empty at the end.
  std::string_view Next() {
    if (at_ >= text_.size()) return {};
    std::size_t end = std::min(text_.size(), at_ + kPiece);
    if (end < text_.size()) {
      // Cut before a byte that is no continuation byte, so that no
      // sequence is split; past three continuation bytes no sequence can
      // reach, so the cut stays where it is.
      auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80; };
      std::size_t cut = end;
      while (cut > end - 3 && continuation(cut)) --cut;
      if (!continuation(cut)) end = cut;
    }
    std::string_view piece = text_.substr(at_, end - at_);
    at_ = end;
    return jsons::ReplaceInvalidUtf8(piece, storage_);
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;
  std::string_view text_;
  std::size_t at_ = 0;
  std::string storage_;
};

// Deepest nesting accepted by the JSON reader; a profile needs a handful of
// levels.
inline constexpr std::size_t kMaxJsonDepth = 1000;

// The document of a JSON text, or the reader's error ("json: parse error at
// line 1, column 2: ..."). Bytes that are not valid UTF-8 are read as U+FFFD.
[[nodiscard]] std::expected<Document, std::string> ParseJsonTree(std::string_view text);

// The document of the first YAML document of a text (a null node for an empty
// text), or the reader's error ("yaml: line 3, column 1: ...").
[[nodiscard]] std::expected<Document, std::string> ParseYamlTree(std::string_view text);

// The first member, in document order, whose value does not fit its record
// member (a list where a text belongs, a number out of range), as the
// reader's error naming its key path; empty when every value fits.
[[nodiscard]] std::string CheckShape(const Document& doc);

// One record instance per type, for walking a type's members by Fields.
template <Record R>
const R& Shape() {
  static const R shape{};
  return shape;
}

// More than any record has (the endpoint has nine).
inline constexpr std::size_t kMaxMembers = 12;

// The index of the member that `key` names in R, or -1: the exact key first,
// then, when the dialect folds keys, the first member it matches regardless
// of case.
template <Record R>
int MemberIndex(const Document::Dialect& d, std::string_view key);

bool FoldEqual(std::string_view given, std::string_view key);

// Whether `key` names a member of any record, as the dialect matches keys.
// A value under a key that names none is never looked at, so the readers
// need not keep it (unless a YAML anchor inside it may be named later).
bool NamesAMember(const Document::Dialect& d, std::string_view key);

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
