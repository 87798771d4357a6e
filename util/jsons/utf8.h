// UTF-8 checks shared by the JSON reader and writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ob::jsons {

// Length of the well-formed UTF-8 sequence starting at s[i] (1 to 4), or 0
// when the bytes there are not one (stray continuation byte, truncated or
// overlong sequence, surrogate, or beyond U+10FFFF). Requires i < s.size().
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i);

// Appends the UTF-8 encoding of code point `cp` (at most U+10FFFF; the
// caller has ruled out surrogates where they matter).
void AppendUtf8(std::string& out, std::uint32_t cp);

// The UTF-8 encoding of U+FFFD, which takes the place of every byte that does
// not belong to a well-formed sequence.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// `text` with every byte that does not belong to a well-formed UTF-8 sequence
// replaced by U+FFFD: the input itself when it is well-formed, else the
// repaired copy made in `storage`.
std::string_view ReplaceInvalidUtf8(std::string_view text, std::string& storage);

}  // namespace ob::jsons
