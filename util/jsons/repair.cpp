// The repair of JSON text, one step at a time so that the same rules serve a
// whole text and a text arriving in pieces.
#include "util/jsons/repair.h"

#include "util/ascii.h"
#include "util/jsons/utf8.h"

namespace ob::jsons {

namespace {

bool IsHex4(std::string_view s, std::size_t i) {
  if (i + 4 > s.size()) return false;
  for (std::size_t k = i; k < i + 4; ++k)
    if (!IsHex(s[k])) return false;
  return true;
}

unsigned Hex4(std::string_view s, std::size_t i) {
  unsigned u = 0;
  for (std::size_t k = i; k < i + 4; ++k) {
    char c = s[k];
    u = u * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return u;
}

bool OneOf(int c, std::string_view set) { return c >= 0 && set.find(static_cast<char>(c)) != std::string_view::npos; }

// Whether the number token at s[i] is exactly "-0"; `previous` is the byte
// before it. The whole text is at hand (`last`) or at least three bytes are.
bool IsNegativeZero(std::string_view s, std::size_t i, int previous) {
  if (previous >= 0 && !OneOf(previous, " \t\r\n[,:")) return false;  // "1e-0" is not one
  if (s.substr(i, 2) != "-0") return false;
  return i + 2 == s.size() || !OneOf(static_cast<unsigned char>(s[i + 2]), ".eE0123456789");
}

// Bytes that pass unchanged and need no look-ahead.
bool IsPlain(char c, bool in_string) {
  auto u = static_cast<unsigned char>(c);
  return u < 0x80 && c != '"' && c != '\\' && (in_string || c != '-');
}

struct Step {
  std::size_t length = 0;   // bytes taken; 0: more input is needed first
  std::string_view output;  // what they become
  bool changed = false;
};

// One step of the repair at s[i]. Unless `last`, a step that needs bytes
// beyond `s` asks for more input instead of deciding.
Step NextStep(std::string_view s, std::size_t i, bool last, TextRepair::State& st) {
  static constexpr std::string_view kMinusZero = "-0.0";
  static constexpr std::string_view kEscapedReplacement = "\\ufffd";
  const std::size_t avail = s.size() - i;
  const char c = s[i];
  Step step;
  if (IsPlain(c, st.in_string)) {
    std::size_t j = i + 1;
    while (j < s.size() && IsPlain(s[j], st.in_string)) ++j;
    step = {j - i, s.substr(i, j - i)};
  } else if (c == '-') {  // outside a text
    if (!last && avail < 3) return {};
    step = IsNegativeZero(s, i, st.previous) ? Step{2, kMinusZero, true} : Step{1, s.substr(i, 1)};
  } else if (static_cast<unsigned char>(c) >= 0x80) {
    std::size_t n = Utf8SequenceLength(s, i);
    if (n == 0 && !last && avail < 4) return {};  // may be completed by the next piece
    step = n == 0 ? Step{1, kReplacement, true} : Step{n, s.substr(i, n)};
  } else if (c == '"') {
    st.in_string = !st.in_string;
    step = {1, s.substr(i, 1)};
  } else if (!st.in_string) {
    step = {1, s.substr(i, 1)};  // a backslash outside a text
  } else if (!last && avail < 12) {
    return {};  // an escape, perhaps a surrogate pair, may continue in the next piece
  } else if (avail == 1) {
    step = {1, s.substr(i, 1)};
  } else if (s[i + 1] != 'u' || !IsHex4(s, i + 2)) {
    step = {2, s.substr(i, 2)};  // the escaped character stays as written
  } else {
    unsigned u = Hex4(s, i + 2);
    if (u >= 0xD800 && u <= 0xDBFF && s.substr(i + 6, 2) == "\\u" && IsHex4(s, i + 8)) {
      unsigned low = Hex4(s, i + 8);
      if (low >= 0xDC00 && low <= 0xDFFF) step = {12, s.substr(i, 12)};
    }
    if (step.length == 0)
      step = u >= 0xD800 && u <= 0xDFFF ? Step{6, kEscapedReplacement, true} : Step{6, s.substr(i, 6)};
  }
  st.previous = static_cast<unsigned char>(s[i + step.length - 1]);
  return step;
}

}  // namespace

void TextRepair::Feed(std::string_view piece, bool last, std::string& out) {
  std::string joined;
  std::string_view s = piece;
  if (!held_.empty()) {
    joined = std::move(held_);
    joined += piece;
    s = joined;
  }
  held_.clear();
  std::size_t i = 0;
  while (i < s.size()) {
    Step step = NextStep(s, i, last, state_);
    if (step.length == 0) {
      held_.assign(s.substr(i));
      return;
    }
    out += step.output;
    i += step.length;
  }
}

bool NeedsRepair(std::string_view text) {
  TextRepair::State st;
  for (std::size_t i = 0; i < text.size();) {
    Step step = NextStep(text, i, true, st);
    if (step.changed) return true;
    i += step.length;
  }
  return false;
}

}  // namespace ob::jsons
