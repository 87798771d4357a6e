// Two passes over the text: the first checks the JSON grammar and writes
// nothing, the second writes the new layout, so that an invalid body leaves
// no output behind however far it got. An explicit stack of open brackets
// replaces recursion.
#include "util/reindent.h"

#include <algorithm>
#include <ostream>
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

// The first pass: the grammar alone.
struct NoOutput {
  void Put(std::string_view) {}
  void Put(char) {}
  void Spaces(std::size_t) {}
  bool Stopped() const { return false; }
};

// The layout gathered into one text.
struct TextOutput {
  std::string text;
  void Put(std::string_view piece) { text.append(piece); }
  void Put(char c) { text += c; }
  void Spaces(std::size_t n) { text.append(n, ' '); }
  bool Stopped() const { return false; }
};

// The layout handed to a stream a buffer at a time; once the stream has
// failed the rest is not made.
class StreamOutput {
 public:
  explicit StreamOutput(std::ostream& out) : out_(out) { held_.reserve(kBuffer + 64); }
  ~StreamOutput() { Drain(); }
  StreamOutput(const StreamOutput&) = delete;
  StreamOutput& operator=(const StreamOutput&) = delete;

  void Put(std::string_view piece) {
    if (piece.size() >= kBuffer) {
      Drain();
      Write(piece);
      return;
    }
    held_.append(piece);
    if (held_.size() >= kBuffer) Drain();
  }
  void Put(char c) {
    held_ += c;
    if (held_.size() >= kBuffer) Drain();
  }
  void Spaces(std::size_t n) {
    while (n > 0) {
      const std::size_t now = std::min(n, kBuffer);
      held_.append(now, ' ');
      n -= now;
      if (held_.size() >= kBuffer) Drain();
    }
  }
  bool Stopped() const { return stopped_; }

 private:
  static constexpr std::size_t kBuffer = 64 * 1024;

  void Drain() {
    Write(held_);
    held_.clear();
  }
  void Write(std::string_view piece) {
    if (stopped_ || piece.empty()) return;
    out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    stopped_ = !out_;
  }

  std::ostream& out_;
  std::string held_;
  bool stopped_ = false;
};

// Walks `s` by the JSON grammar, giving the new layout to `out`; false when
// `s` is not exactly one valid JSON value (or `out` stopped).
template <typename Output>
bool Walk(std::string_view s, Output& out) {
  enum class Want { Value, ValueOrClose, Key, KeyOrClose, Colon, CommaOrClose, End };
  std::vector<char> open;  // '{' or '[' for every open container
  auto newline = [&] {
    out.Put('\n');
    out.Spaces(2 * open.size());
  };
  auto afterValue = [&] { return open.empty() ? Want::End : Want::CommaOrClose; };

  Want want = Want::Value;
  std::size_t i = 0;
  for (;;) {
    if (out.Stopped()) return false;
    std::size_t spaceFrom = i;
    while (i < s.size() && IsJsonSpace(s[i])) ++i;
    if (want == Want::End) {
      if (i != s.size()) return false;
      out.Put(s.substr(spaceFrom));
      return true;
    }
    if (i == s.size()) return false;
    char c = s[i];
    switch (want) {
      case Want::ValueOrClose:
      case Want::KeyOrClose:
        if (c == (want == Want::KeyOrClose ? '}' : ']')) {
          out.Put(c);  // the empty container stays on the opener's line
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
        if (n == 0) return false;
        out.Put(s.substr(i, n));
        i += n;
        want = Want::Colon;
        break;
      }
      case Want::Colon:
        if (c != ':') return false;
        out.Put(": ");
        ++i;
        want = Want::Value;
        break;
      case Want::Value: {
        if (c == '{' || c == '[') {
          if (open.size() >= jsons::kMaxDepth) return false;
          out.Put(c);
          open.push_back(c);
          ++i;
          want = c == '{' ? Want::KeyOrClose : Want::ValueOrClose;
          break;
        }
        std::size_t n = ScalarLength(s, i);
        if (n == 0) return false;
        out.Put(s.substr(i, n));
        i += n;
        want = afterValue();
        break;
      }
      case Want::CommaOrClose: {
        char top = open.back();
        if (c == ',') {
          out.Put(',');
          ++i;
          newline();
          want = top == '{' ? Want::Key : Want::Value;
        } else if (c == (top == '{' ? '}' : ']')) {
          open.pop_back();
          newline();
          out.Put(c);
          ++i;
          want = afterValue();
        } else {
          return false;
        }
        break;
      }
      case Want::End:
        break;
    }
  }
}

}  // namespace

void WriteReindented(std::ostream& out, std::string_view body) {
  NoOutput check;
  if (!Walk(body, check)) return;
  StreamOutput layout(out);
  (void)Walk(body, layout);
}

std::string Reindent(std::string_view body) {
  TextOutput layout;
  if (!Walk(body, layout)) return {};
  return std::move(layout.text);
}

}  // namespace ob
