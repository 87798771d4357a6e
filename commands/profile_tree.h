// The syntax tree both profile readers produce before the records are filled:
// one shape for YAML and JSON, so that a single decoder knows the records.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/profile_doc.h"

namespace ob::profile {

struct DocMember;

struct DocNode {
  // YAML scalars are all Text (their source text); JSON keeps its kinds.
  enum class Kind { Null, Text, Number, Bool, List, Map };

  Kind kind = Kind::Null;
  std::string text;  // Text: the value; Number: its digits as written; Bool: "true"/"false"
  std::vector<DocNode> items;                             // List
  std::vector<DocMember> members;  // Map, in document order, repeats kept
  int line = 0;  // 1-based line where the node starts; 0 when not known (JSON)
};

// One key and its value. A plain struct rather than std::pair: clang cannot
// instantiate a pair that holds the very type whose member list holds it.
struct DocMember {
  std::string first;
  DocNode second;
};

// Deepest nesting accepted by the JSON reader; a profile needs a handful of
// levels, and the tree is freed recursively.
inline constexpr std::size_t kMaxJsonDepth = 1000;

// The tree of a JSON text, or the reader's error ("json: parse error at
// line 1, column 2: ..."). Bytes that are not valid UTF-8 are read as U+FFFD.
[[nodiscard]] std::expected<DocNode, std::string> ParseJsonTree(std::string_view text);

// The tree of the first YAML document of a text (a null node for an empty
// text), or the reader's error ("yaml: line 3, column 1: ...").
[[nodiscard]] std::expected<DocNode, std::string> ParseYamlTree(std::string_view text);

// How a dialect maps tree nodes to members, and the words its error texts use.
struct Dialect {
  const char* name;     // "json" or "yaml", the prefix of error texts
  bool fold_keys;       // a key without an exact match matches regardless of case
  DocNode::Kind whole;  // the node kind that holds a whole number
  const char* text_word;
  const char* map_word;
  const char* list_word;
};

// Fills a Profile from a tree; the error names the key path (and the line
// when the tree has lines).
[[nodiscard]] std::expected<Profile, std::string> DecodeProfile(const DocNode& root, const Dialect& d);

}  // namespace ob::profile
