// The check that every value fits its record member, walked in document
// order along the records.
#include "profile/shape.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "profile/fields.h"
#include "profile/keys.h"

namespace ob::profile {

namespace {

using Kind = Document::Kind;

// A place in the document, linked to its parent, turned into text only when
// an error needs it: endpoints[0].rate_limit.second
struct PathLink {
  const PathLink* parent = nullptr;
  std::string_view key;  // empty for a list element
  std::size_t index = 0;
};

std::string PathText(const PathLink* p) {
  if (p == nullptr || p->parent == nullptr) return {};
  std::string head = PathText(p->parent);
  if (p->key.empty()) return head + "[" + std::to_string(p->index) + "]";
  return head.empty() ? std::string(p->key) : head + "." + std::string(p->key);
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Walks the document in document order along the records, every key of a
// map included (also one that a later key overrides), and keeps the first
// value that does not fit its member. An alias is walked where it stands,
// under the member it is given for, so the same shared node may fit in one
// place and not in another.
class ShapeChecker {
 public:
  explicit ShapeChecker(const Document& doc) : doc_(doc), d_(doc.dialect()) {}

  std::string error;

  // `raw` is the node as written: an alias keeps its own line, the node it
  // names supplies the value.
  void Check(std::uint32_t raw, const PathLink& at, const std::string&) {
    Kind k = doc_.kind(doc_.resolve(raw));
    if (k != Kind::Null && k != Kind::Text) Fail(raw, at, std::string("must be ") + d_.text_word);
  }

  // Written in decimal digits only: no sign, no fraction, no exponent.
  void Check(std::uint32_t raw, const PathLink& at, const std::uint32_t&) {
    std::uint32_t n = doc_.resolve(raw);
    if (doc_.kind(n) == Kind::Null) return;
    if (doc_.kind(n) == d_.whole && WholeNumber(doc_.text(n))) return;
    Fail(raw, at, "must be a whole number from 0 to " + std::to_string(std::numeric_limits<std::uint32_t>::max()));
  }

  template <class T>
  void Check(std::uint32_t raw, const PathLink& at, const List<T>&) {
    std::uint32_t n = doc_.resolve(raw);
    if (doc_.kind(n) == Kind::Null) return;
    if (doc_.kind(n) != Kind::List) return Fail(raw, at, std::string("must be ") + d_.list_word);
    std::size_t index = 0;
    for (std::uint32_t e = n + 1; e < doc_.next(n) && error.empty(); e = doc_.next(e)) {
      PathLink here{&at, {}, index++};
      Check(e, here, Shape<T>());
    }
  }

  template <Record R>
  void Check(std::uint32_t raw, const PathLink& at, const std::optional<R>&) {
    Kind k = doc_.kind(doc_.resolve(raw));
    if (k == Kind::Null) return;
    if (k != Kind::Map) return Fail(raw, at, std::string("must be ") + d_.map_word);
    Members<R>(doc_.resolve(raw), at);
  }

  // A record held by value (the request part of the secrets).
  template <Record R>
  void Check(std::uint32_t raw, const PathLink& at, const R&) {
    Kind k = doc_.kind(doc_.resolve(raw));
    if (k != Kind::Null && k != Kind::Map) return Fail(raw, at, std::string("must be ") + d_.map_word);
    if (k == Kind::Map) Members<R>(doc_.resolve(raw), at);
  }

  // Keys that match no member are not looked at.
  template <Record R>
  void Members(std::uint32_t map, const PathLink& at) {
    for (std::uint32_t k = map + 1; k < doc_.next(map) && error.empty();) {
      const std::uint32_t v = doc_.next(k);
      std::string_view key;
      int i = KeyText(doc_, k, key) ? MemberIndex<R>(d_, key) : -1;
      if (i >= 0) {
        int field = 0;
        Fields(Shape<R>(), [&](std::string_view name, const auto& member) {
          if (field++ != i) return;
          PathLink here{&at, name, 0};
          Check(v, here, member);
        });
      }
      k = doc_.next(v);
    }
  }

  std::string Found(std::uint32_t n) const {
    switch (doc_.kind(n)) {
      case Kind::Null: return "null";
      case Kind::Number:
      case Kind::Bool: return std::string(doc_.text(n));
      case Kind::List: return d_.list_word;
      case Kind::Map: return d_.map_word;
      case Kind::Text:
      case Kind::Alias: break;
    }
    std::string_view text = doc_.text(n);
    bool plain = text.size() <= 40;
    for (unsigned char c : text) plain = plain && c >= 0x20 && c != 0x7F && c != '"';
    return plain ? "\"" + std::string(text) + "\"" : d_.text_word;
  }

 private:
  static bool WholeNumber(std::string_view text) {
    if (!AllDigits(text)) return false;
    std::size_t first = text.find_first_not_of('0');
    std::string_view digits = first == std::string_view::npos ? "0" : text.substr(first);
    if (digits.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : digits) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    return v <= std::numeric_limits<std::uint32_t>::max();
  }

  void Fail(std::uint32_t raw, const PathLink& at, const std::string& what) {
    if (!error.empty()) return;
    error = std::string(d_.name) + ": ";
    if (doc_.line(raw) > 0) error += "line " + std::to_string(doc_.line(raw)) + ": ";
    error += "\"" + PathText(&at) + "\" " + what + ", not " + Found(doc_.resolve(raw));
  }

  const Document& doc_;
  const Document::Dialect& d_;
};

}  // namespace

std::string CheckShape(const Document& doc) {
  ShapeChecker checker(doc);
  const std::uint32_t root = 0;
  const Kind k = doc.kind(root);
  if (k == Kind::Map) {
    PathLink top;
    checker.Members<Profile>(root, top);
    return checker.error;
  }
  if (k == Kind::Null) return {};
  const auto& d = doc.dialect();
  std::string at = doc.line(root) > 0 ? "line " + std::to_string(doc.line(root)) + ": " : "";
  return std::string(d.name) + ": " + at + "the profile must be " + d.map_word + ", not " + checker.Found(root);
}

}  // namespace ob::profile
