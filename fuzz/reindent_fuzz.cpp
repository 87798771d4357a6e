// The raw re-indenter: when it writes something, that is JSON, it holds the
// input's tokens in the input's order, re-indenting it again changes nothing
// and writing it to a stream gives the same bytes; every valid JSON text
// (well-formed UTF-8, nesting within the limit) is re-indented.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/check.h"
#include "util/jsons/jsons.h"
#include "util/reindent.h"

namespace {

using ob::fuzz::Check;

// JSON's white space. Kept apart from the re-indenter's own copy on purpose:
// the check must not share the code it checks.
bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The tokens of a text as written, white space between them dropped: a
// string runs to its closing quote, other runs end at white space or
// punctuation. Good enough to compare two layouts of the same text.
std::vector<std::string_view> Tokens(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (IsJsonSpace(c)) {
      ++i;
    } else if (c == '"') {
      std::size_t k = i + 1;
      while (k < s.size() && s[k] != '"') k += s[k] == '\\' ? 2 : 1;
      k = std::min(k + 1, s.size());
      out.push_back(s.substr(i, k - i));
      i = k;
    } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',') {
      out.push_back(s.substr(i, 1));
      ++i;
    } else {
      std::size_t k = i;
      while (k < s.size() && !IsJsonSpace(s[k]) && std::string_view("{}[]:,\"").find(s[k]) == std::string_view::npos) ++k;
      out.push_back(s.substr(i, k - i));
      i = k;
    }
  }
  return out;
}

// A number token by the JSON grammar. The readers refuse numbers beyond the
// 64-bit range ("1e999"), which the grammar allows and the re-indenter keeps.
bool IsNumber(std::string_view t) {
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > from;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') ++i;
  else if (!digits()) return false;
  if (i < t.size() && t[i] == '.' && (++i, !digits())) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

// A string token by the JSON grammar: quotes around characters that are not
// controls, a quote or a backslash, and the nine escapes. Bytes beyond ASCII
// are taken as they are, as the program's reader takes them.
bool IsString(std::string_view t) {
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') return false;
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x20 || c == '"') return false;
    if (c != '\\') continue;
    if (++i + 1 >= t.size()) return false;
    if (std::string_view("\"\\/bfnrt").find(t[i]) != std::string_view::npos) continue;
    if (t[i] != 'u' || i + 5 >= t.size()) return false;
    for (int k = 1; k <= 4; ++k) {
      if (!std::isxdigit(static_cast<unsigned char>(t[i + k]))) return false;
    }
    i += 4;
  }
  return true;
}

// The tokens again, each valid number replaced by 0 and each valid string by
// an empty one, for a reader that judges the structure alone (nlohmann
// refuses lone surrogate escapes, which the grammar allows, and numbers
// beyond 64 bits); an invalid token stays, for the reader to refuse.
std::string Plain(const std::vector<std::string_view>& tokens) {
  std::string out;
  for (std::string_view t : tokens) {
    if (!t.empty() && (t[0] == '-' || (t[0] >= '0' && t[0] <= '9')) && IsNumber(t)) out += '0';
    else if (!t.empty() && t[0] == '"' && IsString(t)) out += "\"\"";
    else out += t;
    out += ' ';
  }
  return out;
}

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing
// beyond U+10FFFF.
bool WellFormedUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c < 0x80) n = 1;
    else if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, lo = 0xA0;
    else if (c == 0xED) n = 3, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) n = 3;
    else if (c == 0xF0) n = 4, lo = 0x90;
    else if (c == 0xF4) n = 4, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else return false;
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return false;
    }
    i += n;
  }
  return true;
}

std::size_t Depth(std::string_view s) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string out = ob::Reindent(in);
  std::ostringstream written;
  ob::WriteReindented(written, in);
  Check(written.str() == out, "the layout written in pieces differs from the one made whole");
  const bool valid_utf8 = WellFormedUtf8(in);
  if (out.empty()) {
    // The independent reader would skip a byte order mark and stop at a NUL
    // byte; JSON has neither.
    const bool odd = in.starts_with("\xEF\xBB\xBF") || in.find('\0') != std::string_view::npos;
    Check(!(valid_utf8 && !odd && Depth(in) <= ob::jsons::kMaxDepth && nlohmann::json::accept(in)),
          "valid JSON was refused");
    return 0;
  }
  const auto tokens = Tokens(out);
  Check(tokens == Tokens(in), "the tokens differ from the input's");
  Check(ob::Reindent(out) == out, "re-indenting the output changes it");
  Check(nlohmann::json::accept(Plain(tokens)), "the output is not JSON");
  return 0;
}
