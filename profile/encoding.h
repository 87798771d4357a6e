// A YAML text in UTF-16 or UTF-32 told apart from UTF-8 and converted, for
// the YAML parser, which reads UTF-8 only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ob::profile {

// A UTF-16 or UTF-32 text (`unit` bytes per code unit) in UTF-8, a lone
// surrogate, a value beyond U+10FFFF or a trailing partial unit read as
// U+FFFD.
[[nodiscard]] std::string Utf8FromWide(std::string_view text, std::size_t unit, bool big_endian);

// The text in UTF-8: UTF-16 and UTF-32 (told by their byte order mark, which
// is dropped, or by the zero bytes around a first ASCII character) converted
// into `storage`, into well-formed UTF-8; any other text returned as it is,
// taken for UTF-8.
[[nodiscard]] std::string_view AsUtf8(std::string_view text, std::string& storage);

}  // namespace ob::profile
