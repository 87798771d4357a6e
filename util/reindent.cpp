// A single pass over the text that checks the JSON grammar and writes the
// new layout at the same time; an explicit stack of open brackets replaces
// recursion.
#include "util/reindent.h"

#include <vector>

#include "util/ascii.h"
#include "util/jsons/jsons.h"

namespace ob {

namespace {

// JSON's white space: narrower than IsSpace, which also takes \v and \f.
bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Length of the string token at s[i] (which is '"'), or 0 when it is not one.
std::size_t StringLength(std::string_view s, std::size_t i) {
  std::size_t k = i + 1;
  while (k < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[k]);
    if (c == '"') return k + 1 - i;
    if (c < 0x20) return 0;
    if (c != '\\') {
      ++k;
      continue;
    }
    if (k + 1 >= s.size()) return 0;
    char e = s[k + 1];
    if (e == 'u') {
      if (k + 6 > s.size()) return 0;
      for (std::size_t h = k + 2; h < k + 6; ++h)
        if (!IsHex(s[h])) return 0;
      k += 6;
    } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' ||
               e == 'r' || e == 't') {
      k += 2;
    } else {
      return 0;
    }
  }
  return 0;
}

// Length of the number token at s[i], or 0 when there is none.
std::size_t NumberLength(std::string_view s, std::size_t i) {
  std::size_t k = i;
  auto digits = [&] {
    std::size_t from = k;
    while (k < s.size() && IsDigit(s[k])) ++k;
    return k > from;
  };
  if (k < s.size() && s[k] == '-') ++k;
  if (k < s.size() && s[k] == '0') {
    ++k;
  } else if (!digits()) {
    return 0;
  }
  if (k < s.size() && s[k] == '.') {
    ++k;
    if (!digits()) return 0;
  }
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (!digits()) return 0;
  }
  return k - i;
}

// Length of a scalar token (string, number, literal) at s[i], or 0.
std::size_t ScalarLength(std::string_view s, std::size_t i) {
  char c = s[i];
  if (c == '"') return StringLength(s, i);
  if (c == '-' || IsDigit(c)) return NumberLength(s, i);
  for (std::string_view word : {"true", "false", "null"})
    if (s.substr(i, word.size()) == word) return word.size();
  return 0;
}

}  // namespace

std::string Reindent(std::string_view s) {
  enum class Want { Value, ValueOrClose, Key, KeyOrClose, Colon, CommaOrClose, End };
  std::string out;
  std::vector<char> open;  // '{' or '[' for every open container
  auto newline = [&] {
    out += '\n';
    out.append(2 * open.size(), ' ');
  };
  auto afterValue = [&] { return open.empty() ? Want::End : Want::CommaOrClose; };

  Want want = Want::Value;
  std::size_t i = 0;
  for (;;) {
    std::size_t spaceFrom = i;
    while (i < s.size() && IsJsonSpace(s[i])) ++i;
    if (want == Want::End) {
      if (i != s.size()) return {};
      out.append(s.substr(spaceFrom));
      return out;
    }
    if (i == s.size()) return {};
    char c = s[i];
    switch (want) {
      case Want::ValueOrClose:
      case Want::KeyOrClose:
        if (c == (want == Want::KeyOrClose ? '}' : ']')) {
          out += c;  // the empty container stays on the opener's line
          open.pop_back();
          ++i;
          want = afterValue();
          break;
        }
        newline();
        want = want == Want::KeyOrClose ? Want::Key : Want::Value;
        break;
      case Want::Key: {
        std::size_t n = c == '"' ? StringLength(s, i) : 0;
        if (n == 0) return {};
        out.append(s.substr(i, n));
        i += n;
        want = Want::Colon;
        break;
      }
      case Want::Colon:
        if (c != ':') return {};
        out += ": ";
        ++i;
        want = Want::Value;
        break;
      case Want::Value: {
        if (c == '{' || c == '[') {
          if (open.size() >= jsons::kMaxDepth) return {};
          out += c;
          open.push_back(c);
          ++i;
          want = c == '{' ? Want::KeyOrClose : Want::ValueOrClose;
          break;
        }
        std::size_t n = ScalarLength(s, i);
        if (n == 0) return {};
        out.append(s.substr(i, n));
        i += n;
        want = afterValue();
        break;
      }
      case Want::CommaOrClose: {
        char top = open.back();
        if (c == ',') {
          out += ',';
          ++i;
          newline();
          want = top == '{' ? Want::Key : Want::Value;
        } else if (c == (top == '{' ? '}' : ']')) {
          open.pop_back();
          newline();
          out += c;
          ++i;
          want = afterValue();
        } else {
          return {};
        }
        break;
      }
      case Want::End:
        break;
    }
  }
}

}  // namespace ob
