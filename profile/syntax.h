// The two syntax readers: a profile text into the compact document, without
// the values of keys that the caller does not keep. They know the syntax,
// not the records.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "profile/doc.h"

namespace ob::profile {

// Whether the value under a mapping key is worth keeping (it may name a
// record member).
using KeepKey = bool (*)(std::string_view key);

// Deepest nesting accepted by the JSON reader; a profile needs a handful of
// levels.
inline constexpr std::size_t kMaxJsonDepth = 1000;

// The document of a JSON text, or the reader's error ("json: parse error at
// line 1, column 2: ..."). Bytes that are not valid UTF-8 are read as U+FFFD.
[[nodiscard]] std::expected<Document, std::string> ParseJsonText(std::string_view text, KeepKey keep);

// The document of the first YAML document of a text (a null node for an empty
// text), or the reader's error ("yaml: line 3, column 1: ...").
[[nodiscard]] std::expected<Document, std::string> ParseYamlText(std::string_view text, KeepKey keep);

}  // namespace ob::profile
