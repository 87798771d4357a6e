// Filling the profile records from a syntax tree, and the two readers that
// tie a tree parser to its dialect.
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "commands/profile_fields.h"
#include "commands/profile_tree.h"

namespace ob::profile {

namespace {

// A place in the document, linked to its parent, turned into text only when
// an error needs it: endpoints[0].rate_limit.second
struct PathLink {
  // Null only for the root link, which adds nothing to the path. Links live on the stack of the
  // calls that decode nested values, so one must not be kept after its call returns.
  const PathLink* parent = nullptr;
  std::string_view key;  // empty for a list element
  std::size_t index = 0;
};

// Recurses to the root first, so the text is built from the outside in: key endpoints, index 0,
// key second give "endpoints", "endpoints[0]", "endpoints[0].second".
std::string PathText(const PathLink* p) {
  if (p == nullptr || p->parent == nullptr) return {};
  std::string head = PathText(p->parent);
  if (p->key.empty()) return head + "[" + std::to_string(p->index) + "]";
  return head.empty() ? std::string(p->key) : head + "." + std::string(p->key);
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
      // Both sides are folded here, but the two non-ASCII letters below are compared with a
      // lower-case k or s, so they match only where the member key itself is written in lower
      // case.
      if (std::tolower(c) != std::tolower(static_cast<unsigned char>(want))) return false;
      ++i;
    } else if (want == 'k' && given.substr(i, 3) == "\xE2\x84\xAA") {
      i += 3;
    } else if (want == 's' && given.substr(i, 2) == "\xC5\xBF") {
      i += 2;
    } else {
      return false;
    }
  }
  // Leftover input means the given key is longer than the member key: "seconds" does not match
  // "second".
  return i == given.size();
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Walks the tree and the records together: Members picks the field for a key, the Decode overload
// for the field's type fills it, and records and lists recurse. Problems end up in `error`, which
// the caller must test, since the record may be half filled by then.
class Decoder {
 public:
  explicit Decoder(const Dialect& d) : d_(d) {}

  std::string error;

  void Decode(const DocNode& n, const PathLink& at, std::string& out) {
    if (n.kind == DocNode::Kind::Null) {
      // Null counts as an empty text, so a later null also wipes what an earlier repeat of the key
      // had set.
      out.clear();
    } else if (n.kind == DocNode::Kind::Text) {
      out = n.text;
    } else {
      Fail(n, at, std::string("must be ") + d_.text_word);
    }
  }

  // Written in decimal digits only: no sign, no fraction, no exponent.
  void Decode(const DocNode& n, const PathLink& at, std::uint32_t& out) {
    if (n.kind == DocNode::Kind::Null) {
      out = 0;
      return;
    }
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    if (n.kind == d_.whole && AllDigits(n.text)) {
      // Leading zeros are dropped before the length test, so "007" reads as 7 and "000", which has
      // no other digit, as "0".
      std::size_t first = n.text.find_first_not_of('0');
      std::string_view digits = first == std::string::npos ? "0" : std::string_view(n.text).substr(first);
      // The largest value, 4294967295, has ten digits. Longer texts are refused unread, so `v`
      // cannot overflow its 64 bits; 4294967296 passes here and fails the comparison with kMax.
      if (digits.size() <= 10) {
        std::uint64_t v = 0;
        for (char c : digits) v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v <= kMax) {
          out = static_cast<std::uint32_t>(v);
          return;
        }
      }
    }
    Fail(n, at, "must be a whole number from 0 to " + std::to_string(kMax));
  }

  template <class T>
  void Decode(const DocNode& n, const PathLink& at, List<T>& out) {
    if (n.kind == DocNode::Kind::Null) {
      out.reset();
      return;
    }
    if (n.kind != DocNode::Kind::List) return Fail(n, at, std::string("must be ") + d_.list_word);
    // Made before the loop so that [] yields an empty vector rather than nullopt, and so that a
    // repeated key replaces the earlier list instead of extending it.
    out.emplace();
    out->reserve(n.items.size());
    for (std::size_t i = 0; i < n.items.size() && error.empty(); ++i) {
      PathLink here{&at, {}, i};
      Decode(n.items[i], here, out->emplace_back());
    }
  }

  template <Record R>
  void Decode(const DocNode& n, const PathLink& at, std::optional<R>& out) {
    if (n.kind == DocNode::Kind::Null) {
      out.reset();
      return;
    }
    if (n.kind != DocNode::Kind::Map) return Fail(n, at, std::string("must be ") + d_.map_word);
    // A fresh record each time: when a key is repeated, members of the earlier record do not
    // linger in the later one.
    Members(n, at, out.emplace());
  }

  // A record held by value (the request part of the secrets).
  template <Record R>
  void Decode(const DocNode& n, const PathLink& at, R& out) {
    if (n.kind != DocNode::Kind::Null && n.kind != DocNode::Kind::Map)
      return Fail(n, at, std::string("must be ") + d_.map_word);
    out = R{};
    Members(n, at, out);
  }

  // Each key in document order; a later repeat of a member overrides an
  // earlier one. Keys that match no member are ignored.
  template <Record R>
  void Members(const DocNode& map, const PathLink& at, R& rec) {
    for (const auto& [key, value] : map.members) {
      if (!error.empty()) return;
      bool done = false;
      auto exact = [&](std::string_view k, auto& member) {
        if (done || k != key) return;
        done = true;
        PathLink here{&at, k, 0};
        Decode(value, here, member);
      };
      Fields(rec, exact);
      // The folded pass runs only after the exact pass has tried every member, so an exact match
      // wins over one that differs in case.
      if (done || !d_.fold_keys) continue;
      auto folded = [&](std::string_view k, auto& member) {
        if (done || !FoldEqual(key, k)) return;
        done = true;
        // The path takes the member's own key `k`, so an error shows that spelling and not the one
        // in the document.
        PathLink here{&at, k, 0};
        Decode(value, here, member);
      };
      Fields(rec, folded);
    }
  }

  void Fail(const DocNode& n, const PathLink& at, const std::string& what) {
    if (!error.empty()) return;
    error = std::string(d_.name) + ": ";
    if (n.line > 0) error += "line " + std::to_string(n.line) + ": ";
    error += "\"" + PathText(&at) + "\" " + what + ", not " + Found(n);
  }

  std::string Found(const DocNode& n) const {
    switch (n.kind) {
      case DocNode::Kind::Null: return "null";
      case DocNode::Kind::Number:
      case DocNode::Kind::Bool: return n.text;
      case DocNode::Kind::List: return d_.list_word;
      case DocNode::Kind::Map: return d_.map_word;
      case DocNode::Kind::Text: break;
    }
    // A text is quoted in the message only if it has at most 40 bytes and no control character or
    // quote; otherwise just its kind is named.
    bool plain = n.text.size() <= 40;
    for (unsigned char c : n.text) plain = plain && c >= 0x20 && c != 0x7F && c != '"';
    return plain ? "\"" + n.text + "\"" : d_.text_word;
  }

 private:
  const Dialect& d_;
};

// Whole numbers must be Number nodes in JSON, so "5" in quotes is refused, while YAML takes them
// from Text nodes.
const Dialect kJson{"json", true, DocNode::Kind::Number, "a string", "an object", "an array"};
const Dialect kYaml{"yaml", false, DocNode::Kind::Text, "a scalar", "a mapping", "a sequence"};

}  // namespace

// A null root gives an empty profile without an error, leaving the missing members to Validate.
// Other roots that are not a map are reported here, because the root has no path for Fail to name.
std::expected<Profile, std::string> DecodeProfile(const DocNode& root, const Dialect& d) {
  Profile p;
  Decoder dec(d);
  PathLink top;
  if (root.kind == DocNode::Kind::Map) {
    dec.Members(root, top, p);
  } else if (root.kind != DocNode::Kind::Null) {
    std::string at = root.line > 0 ? "line " + std::to_string(root.line) + ": " : "";
    return std::unexpected(std::string(d.name) + ": " + at + "the profile must be " + d.map_word + ", not " +
                           dec.Found(root));
  }
  if (!dec.error.empty()) return std::unexpected(dec.error);
  return p;
}

std::expected<Profile, std::string> ReadJson(std::string_view text) {
  auto tree = ParseJsonTree(text);
  if (!tree) return std::unexpected(tree.error());
  return DecodeProfile(*tree, kJson);
}

std::expected<Profile, std::string> ReadYaml(std::string_view text) {
  auto tree = ParseYamlTree(text);
  if (!tree) return std::unexpected(tree.error());
  return DecodeProfile(*tree, kYaml);
}

}  // namespace ob::profile
