// The JSON string form every writer shares: the profile's JSON form, the
// exact writer and the streamed member tables quote texts the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ob::jsons {

// An ASCII byte written as it is inside a JSON string.
constexpr bool IsPlainJsonByte(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

// Appends the character at s[i], which is not plain, in its written form and
// returns how many bytes of `s` it took: \" \\ \n \r \t; other control
// characters and "<", ">", "&" (so that the text is safe inside HTML) as
// \u00XX; U+2028 and U+2029 (they end lines in some readers of JSON text)
// as \u2028 and \u2029; a byte outside a well-formed UTF-8 sequence as
// \ufffd; any other UTF-8 sequence as it is.
std::size_t AppendEscaped(std::string_view s, std::size_t i, std::string& out);

// Appends `s` in double quotes. Runs of plain bytes are copied whole, at most
// `piece` bytes at a time, and `between()` is called after each run, so that
// a writer that hands its text out in pieces can do so inside a long text.
template <class Between>
void AppendQuoted(std::string_view s, std::string& out, std::size_t piece, Between&& between) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t plain = i;
    while (plain < s.size() && plain - i < piece && IsPlainJsonByte(static_cast<unsigned char>(s[plain]))) ++plain;
    out.append(s.substr(i, plain - i));
    i = plain;
    between();
    if (i < s.size() && !IsPlainJsonByte(static_cast<unsigned char>(s[i]))) i += AppendEscaped(s, i, out);
  }
  out += '"';
}

inline void AppendQuoted(std::string_view s, std::string& out) {
  AppendQuoted(s, out, s.size(), [] {});
}

}  // namespace ob::jsons
