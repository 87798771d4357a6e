// The compact document's storage, the check that every value fits its record
// member, and the two readers that tie a parser to that check.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/memory.h"
#include "profile/tree.h"
#include "util/ascii.h"

namespace ob::profile {

namespace {

constexpr char kLongMark[] = {'\x80', '\x00'};

bool LongAt(const std::string& bytes, std::size_t pos) {
  return bytes.compare(pos, 2, kLongMark, 2) == 0;
}

}  // namespace

std::string_view Document::text(std::uint32_t i) const {
  const Node& n = at(i);
  if (kind(i) == Kind::Bool) return n.value != 0 ? "true" : "false";
  if (LongAt(bytes_, n.value)) {
    std::uint32_t index = 0;
    std::memcpy(&index, bytes_.data() + n.value + 2, sizeof index);
    return long_[index];
  }
  std::size_t pos = n.value, len = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(bytes_[pos++]);
    len |= static_cast<std::size_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  return std::string_view(bytes_).substr(pos, len);
}

std::uint32_t Document::add(Kind k, int line, std::uint32_t value) {
  if (size_ == kNone - 1) throw std::length_error("the profile is too large to read");
  if (size_ % kBlock == 0) {
    void* block = ::operator new(kBlock * sizeof(Node), std::align_val_t{kBlock * sizeof(Node)});
    blocks_.emplace_back(static_cast<Node*>(block));
    platform::PreferHugePages(block, kBlock * sizeof(Node));
  }
  const std::uint32_t head_line = line > 0 && line < (1 << 28) ? static_cast<std::uint32_t>(line) : 0;
  at(size_) = Node{static_cast<std::uint32_t>(k) | head_line << 3, value};
  return size_++;
}

std::uint32_t Document::add_text(Kind k, int line, std::string_view text) {
  if (bytes_.size() + text.size() + 8 > kNone) throw std::length_error("the profile is too large to read");
  const auto offset = static_cast<std::uint32_t>(bytes_.size());
  for (std::size_t len = text.size();; len >>= 7) {
    const bool more = len >= 0x80;
    bytes_ += static_cast<char>((len & 0x7F) | (more ? 0x80 : 0));
    if (!more) break;
  }
  bytes_.append(text);
  return add(k, line, offset);
}

std::uint32_t Document::add_text(Kind k, int line, std::string&& text) {
  if (text.size() < kLongText) return add_text(k, line, std::string_view(text));
  if (bytes_.size() + 8 > kNone) throw std::length_error("the profile is too large to read");
  const auto offset = static_cast<std::uint32_t>(bytes_.size());
  const auto index = static_cast<std::uint32_t>(long_.size());
  long_.push_back(std::move(text));
  bytes_.append(kLongMark, 2);
  bytes_.append(reinterpret_cast<const char*>(&index), sizeof index);
  return add(k, line, offset);
}

void Document::FreeBlock::operator()(Node* p) const {
  ::operator delete(p, std::align_val_t{kBlock * sizeof(Node)});
}

std::size_t Document::held() const {
  std::size_t n = std::size_t{size_} * sizeof(Node) + bytes_.size();
  for (const std::string& t : long_) n += t.size();
  return n;
}

void Document::reserve_text(std::size_t n) {
  bytes_.reserve(n);
  platform::PreferHugePages(bytes_.data(), bytes_.capacity());
}

void Document::pop() {
  --size_;
  const Kind k = kind(size_);
  if (k != Kind::Text && k != Kind::Number) return;
  if (LongAt(bytes_, at(size_).value)) long_.pop_back();
  bytes_.resize(at(size_).value);
}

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
      Check(e, here, ElementShape<T>());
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

std::expected<Document, std::string> ReadJson(std::string_view text) {
  auto doc = ParseJsonTree(text);
  if (!doc) return doc;
  if (std::string error = CheckShape(*doc); !error.empty()) return std::unexpected(std::move(error));
  return doc;
}

std::expected<Document, std::string> ReadYaml(std::string_view text) {
  auto doc = ParseYamlTree(text);
  if (!doc) return doc;
  if (std::string error = CheckShape(*doc); !error.empty()) return std::unexpected(std::move(error));
  return doc;
}

}  // namespace ob::profile
