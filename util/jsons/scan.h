// A JSON reader for texts that arrive in pieces: each piece is read where it
// lies, a run of plain bytes at a time, and the values go to a handler with
// the event names of nlohmann's SAX interface (null, boolean, number_float,
// string, key, start_object, ...). It accepts exactly what JsonObj::Load
// accepts after the handlers' trimming, the repairs of TextRepair included.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "util/jsons/jsons.h"
#include "util/jsons/utf8.h"

namespace ob::jsons::impl {

// Bytes that stand for themselves inside a text: printable ASCII other than
// the quote and the backslash.
struct PlainTextBytes {
  bool plain[256] = {};
  constexpr PlainTextBytes() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
inline constexpr PlainTextBytes kPlainText;

// Reads one JSON text fed piece by piece. Feed returns false as soon as the
// text is known to be invalid or the handler refuses an event; Finish
// returns whether the whole text was one valid JSON value. White space
// (" \t\n\r", and vertical tab and form feed before and after the value
// only, as the handlers trim them) may surround it.
template <class Handler>
class PieceScanner {
 public:
  explicit PieceScanner(Handler& handler) : h_(handler) {}

  [[nodiscard]] bool Feed(std::string_view piece) {
    if (carry_.empty()) return Scan(piece, false);
    work_.assign(carry_);
    work_.append(piece);
    carry_.clear();
    return Scan(work_, false);
  }

  [[nodiscard]] bool Finish() {
    std::string rest = std::move(carry_);
    carry_.clear();
    if (!Scan(rest, true)) return false;
    if (token_ == Token::kNumber) {
      if (!EndNumber()) return false;
    }
    return token_ == Token::kNone && expect_ == Expect::kEnd;
  }

 private:
  enum class Expect : std::uint8_t { kRoot, kValue, kValueOrClose, kKeyOrClose, kKey, kColon, kCommaOrClose, kEnd };
  enum class Token : std::uint8_t { kNone, kString, kNumber, kLiteral };

  static bool IsHex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
  static bool IsHex4(std::string_view s, std::size_t i) {
    return i + 4 <= s.size() && IsHex(s[i]) && IsHex(s[i + 1]) && IsHex(s[i + 2]) && IsHex(s[i + 3]);
  }
  static std::uint32_t Hex4(std::string_view s, std::size_t i) {
    std::uint32_t u = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
      const char c = s[k];
      u = u * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return u;
  }
  static bool IsNumberByte(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
  }

  bool ValueAllowed() const {
    return expect_ == Expect::kRoot || expect_ == Expect::kValue || expect_ == Expect::kValueOrClose;
  }
  void AfterValue() { expect_ = open_.empty() ? Expect::kEnd : Expect::kCommaOrClose; }

  // Reads s from the start; `last`: no piece follows.
  bool Scan(std::string_view s, bool last) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
      switch (token_) {
        case Token::kString:
          if (!ScanText(s, i, last)) return false;
          if (token_ == Token::kString) return true;  // goes on in the next piece
          continue;
        case Token::kNumber: {
          std::size_t j = i;
          while (j < n && IsNumberByte(s[j])) ++j;
          number_.append(s.substr(i, j - i));
          i = j;
          if (i == n) return true;
          if (!EndNumber()) return false;
          continue;
        }
        case Token::kLiteral:
          while (i < n && literal_[literal_at_] != '\0') {
            if (s[i] != literal_[literal_at_]) return false;
            ++i;
            ++literal_at_;
          }
          if (literal_[literal_at_] != '\0') return true;
          token_ = Token::kNone;
          if (!EndLiteral()) return false;
          AfterValue();
          continue;
        case Token::kNone:
          break;
      }
      const char c = s[i];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++i;
        continue;
      }
      if (c == '\v' || c == '\f') {
        // Trimmed at the ends only; between the tokens they are no JSON.
        if (expect_ != Expect::kRoot && expect_ != Expect::kEnd) return false;
        ++i;
        continue;
      }
      ++i;
      switch (c) {
        case '{':
        case '[':
          if (!ValueAllowed() || open_.size() >= kMaxDepth) return false;
          open_.push_back(c == '{');
          if (c == '{') {
            if (!h_.start_object(static_cast<std::size_t>(-1))) return false;
            expect_ = Expect::kKeyOrClose;
          } else {
            if (!h_.start_array(static_cast<std::size_t>(-1))) return false;
            expect_ = Expect::kValueOrClose;
          }
          break;
        case '}':
          if ((expect_ != Expect::kKeyOrClose && expect_ != Expect::kCommaOrClose) || open_.empty() ||
              !open_.back())
            return false;
          open_.pop_back();
          if (!h_.end_object()) return false;
          AfterValue();
          break;
        case ']':
          if ((expect_ != Expect::kValueOrClose && expect_ != Expect::kCommaOrClose) || open_.empty() ||
              open_.back())
            return false;
          open_.pop_back();
          if (!h_.end_array()) return false;
          AfterValue();
          break;
        case ',':
          if (expect_ != Expect::kCommaOrClose) return false;
          expect_ = open_.back() ? Expect::kKey : Expect::kValue;
          break;
        case ':':
          if (expect_ != Expect::kColon) return false;
          expect_ = Expect::kValue;
          break;
        case '"':
          if (expect_ == Expect::kKey || expect_ == Expect::kKeyOrClose) {
            is_key_ = true;
          } else if (ValueAllowed()) {
            is_key_ = false;
          } else {
            return false;
          }
          token_ = Token::kString;
          text_.clear();
          break;
        case 't':
        case 'f':
        case 'n':
          if (!ValueAllowed()) return false;
          literal_ = c == 't' ? "true" : c == 'f' ? "false" : "null";
          literal_at_ = 1;
          token_ = Token::kLiteral;
          break;
        default:
          if (c != '-' && (c < '0' || c > '9')) return false;
          if (!ValueAllowed()) return false;
          number_.assign(1, c);
          token_ = Token::kNumber;
          break;
      }
    }
    return true;
  }

  // The inside of a text from s[i]: to its closing quote, or to the end of
  // s, keeping in carry_ an escape or a UTF-8 sequence that the next piece
  // may complete.
  bool ScanText(std::string_view s, std::size_t& i, bool last) {
    const std::size_t n = s.size();
    for (;;) {
      std::size_t j = i;
      while (j < n && kPlainText.plain[static_cast<unsigned char>(s[j])]) ++j;
      text_.append(s.data() + i, j - i);
      i = j;
      if (i == n) return true;
      const unsigned char c = static_cast<unsigned char>(s[i]);
      const std::size_t avail = n - i;
      if (c == '"') {
        ++i;
        token_ = Token::kNone;
        if (is_key_) {
          if (!h_.key(text_)) return false;
          expect_ = Expect::kColon;
        } else {
          if (!h_.string(text_)) return false;
          AfterValue();
        }
        return true;
      }
      if (c == '\\') {
        // A surrogate pair takes twelve bytes.
        if (!last && avail < 12) return Hold(s, i);
        if (avail == 1) return false;
        const char e = s[i + 1];
        const char* simple = nullptr;
        switch (e) {
          case '"': simple = "\""; break;
          case '\\': simple = "\\"; break;
          case '/': simple = "/"; break;
          case 'b': simple = "\b"; break;
          case 'f': simple = "\f"; break;
          case 'n': simple = "\n"; break;
          case 'r': simple = "\r"; break;
          case 't': simple = "\t"; break;
          case 'u': break;
          default: return false;
        }
        if (simple) {
          text_ += *simple;
          i += 2;
          continue;
        }
        if (!IsHex4(s, i + 2)) return false;
        const std::uint32_t u = Hex4(s, i + 2);
        if (u >= 0xD800 && u <= 0xDBFF && s.substr(i + 6, 2) == "\\u" && IsHex4(s, i + 8)) {
          const std::uint32_t low = Hex4(s, i + 8);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            AppendUtf8(text_, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
            i += 12;
            continue;
          }
        }
        // A surrogate without its partner stands for U+FFFD.
        if (u >= 0xD800 && u <= 0xDFFF) {
          text_ += kReplacement;
        } else {
          AppendUtf8(text_, u);
        }
        i += 6;
        continue;
      }
      if (c < 0x20) return false;  // a control character must be escaped
      const std::size_t len = Utf8SequenceLength(s, i);
      if (len == 0 && !last && avail < 4) return Hold(s, i);
      if (len == 0) {
        text_ += kReplacement;
        ++i;
      } else {
        text_.append(s.data() + i, len);
        i += len;
      }
    }
  }

  bool Hold(std::string_view s, std::size_t& i) {
    carry_.assign(s.substr(i));
    i = s.size();
    return true;
  }

  // A number token as JSON writes one, read as the nearest 64-bit value; one
  // beyond their range is refused, as the parser of Load refuses it.
  bool EndNumber() {
    token_ = Token::kNone;
    const std::string& t = number_;
    std::size_t p = 0;
    const std::size_t n = t.size();
    auto digits = [&] {
      const std::size_t from = p;
      while (p < n && t[p] >= '0' && t[p] <= '9') ++p;
      return p > from;
    };
    if (p < n && t[p] == '-') ++p;
    if (p < n && t[p] == '0') {
      ++p;
    } else if (!digits()) {
      return false;
    }
    if (p < n && t[p] == '.') {
      ++p;
      if (!digits()) return false;
    }
    if (p < n && (t[p] == 'e' || t[p] == 'E')) {
      ++p;
      if (p < n && (t[p] == '+' || t[p] == '-')) ++p;
      if (!digits()) return false;
    }
    if (p != n) return false;
    const double d = Number(t);
    if (!std::isfinite(d) || !h_.number_float(d, number_)) return false;
    AfterValue();
    return true;
  }

  // The value of a checked number token: exact from its digits where they
  // and the power of ten are exact in a double (one rounding, as strtod's),
  // else strtod's (the process keeps the "C" locale). Infinite: too large.
  static double Number(const std::string& t) {
    const bool negative = t[0] == '-';
    std::uint64_t mantissa = 0;
    int digits = 0, scale = 0, exponent = 0;
    std::size_t p = negative ? 1 : 0;
    bool fast = true;
    for (; p < t.size() && t[p] != 'e' && t[p] != 'E'; ++p) {
      if (t[p] == '.') {
        scale = -1;
        continue;
      }
      if (++digits > 15) {
        fast = false;
        break;
      }
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(t[p] - '0');
      if (scale < 0) --scale;
    }
    if (scale < 0) ++scale;  // the point itself counted one
    if (fast && p < t.size()) {
      ++p;
      const bool minus = t[p] == '-';
      if (t[p] == '+' || t[p] == '-') ++p;
      for (; p < t.size() && exponent < 1000; ++p) exponent = exponent * 10 + (t[p] - '0');
      if (minus) exponent = -exponent;
    }
    const int power = exponent + scale;
    if (!fast || power < -22 || power > 22) {
      return std::strtod(t.c_str(), nullptr);
    }
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double d = static_cast<double>(mantissa);
    d = power < 0 ? d / kPowers[-power] : d * kPowers[power];
    return negative ? -d : d;
  }

  bool EndLiteral() {
    switch (literal_[0]) {
      case 't': return h_.boolean(true);
      case 'f': return h_.boolean(false);
      default: return h_.null();
    }
  }

  Handler& h_;
  Expect expect_ = Expect::kRoot;
  Token token_ = Token::kNone;
  bool is_key_ = false;
  std::vector<bool> open_;  // per open container: whether it is an object
  std::string text_;        // the text being read, decoded
  std::string number_;      // the number token being read
  const char* literal_ = "";
  std::size_t literal_at_ = 0;
  std::string carry_;  // the start of an escape or sequence cut by the end of a piece
  std::string work_;   // carry_ and the next piece, joined
};

// Feeds every piece `next` hands over (a callable taking the piece to fill,
// false at the end) to a PieceScanner for `handler`.
template <class Handler, class Next>
bool ScanPieces(const Next& next, Handler& handler) {
  PieceScanner<Handler> scanner(handler);
  std::string piece;
  while (next(piece)) {
    if (!scanner.Feed(piece)) return false;
  }
  return scanner.Finish();
}

}  // namespace ob::jsons::impl
