// The raw re-indenter: when it writes something, that is JSON, it holds the
// input's tokens in the input's order, re-indenting it again changes nothing
// and writing it to a stream gives the same bytes; every valid JSON text
// (well-formed UTF-8, nesting within the limit) is re-indented.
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
#include "util/jsons/utf8.h"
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

// The tokens again, each valid number replaced by 0, for the readers.
std::string WithPlainNumbers(const std::vector<std::string_view>& tokens) {
  std::string out;
  for (std::string_view t : tokens) {
    if (!t.empty() && (t[0] == '-' || (t[0] >= '0' && t[0] <= '9')) && IsNumber(t)) out += '0';
    else out += t;
  }
  return out;
}

bool WellFormedUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = ob::jsons::Utf8SequenceLength(s, i);
    if (n == 0) return false;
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
  const std::string plain = WithPlainNumbers(tokens);
  // The project's reader is the judge: it takes any bytes and lone surrogate
  // escapes inside texts, which the grammar allows and nlohmann refuses.
  ob::jsons::JsonObj holder = ob::jsons::JsonObj::Empty();
  Check(holder.Load("{\"v\":" + plain + "}").empty(), "Load refuses the output");
  return 0;
}
