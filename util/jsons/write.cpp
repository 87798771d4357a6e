// The exact JSON writer: keys in byte order, the escapes below, the shared
// number text; compact or with two-space indentation. Walked without
// recursion (walk.h); a cycle, nesting beyond kMaxDepth or a number that is
// not finite makes the whole text empty.
#include <cmath>

#include "util/jsons/impl.h"
#include "util/jsons/quote.h"
#include "util/jsons/utf8.h"
#include "util/jsons/walk.h"
#include "util/numbers.h"

namespace ob::jsons {

std::size_t AppendEscaped(std::string_view s, std::size_t i, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c >= 0x80) {
    const std::size_t n = Utf8SequenceLength(s, i);
    if (n == 0) {
      out += "\\ufffd";
      return 1;
    }
    if (n == 3 && c == 0xE2 && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
      out += s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(i, n));
    }
    return n;
  }
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      if (c < 0x20 || c == '<' || c == '>' || c == '&') {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      } else {
        out += static_cast<char>(c);
      }
  }
  return 1;
}

}  // namespace ob::jsons

namespace ob::jsons::impl {

namespace {

// The JSON text of each thing the walk meets.
struct JsonText {
  bool indent;
  std::string& out;

  void NewLine(std::size_t depth) {
    if (!indent) return;
    out += '\n';
    out.append(2 * depth, ' ');
  }
  bool Scalar(const Value& v) {
    if (v.IsNull()) {
      out += "null";
    } else if (v.IsBool()) {
      out += v.AsBool() ? "true" : "false";
    } else if (v.IsWhole()) {
      out += FormatWhole(v.AsWhole());
    } else if (v.IsFloat()) {
      if (!std::isfinite(v.AsNumber())) return false;
      out += FormatFloat(v.AsNumber());
    } else {
      AppendQuoted(v.AsString(), out);
    }
    return true;
  }
  bool Open(bool list, bool empty, std::size_t depth) {
    if (!empty && depth >= kMaxDepth) return false;
    out += list ? '[' : '{';
    return true;
  }
  void Element(bool first, std::size_t depth) {
    if (!first) out += ',';
    NewLine(depth);
  }
  void Key(const std::string& key) {
    AppendQuoted(key, out);
    out += indent ? ": " : ":";
  }
  void Close(bool list, bool empty, std::size_t depth) {
    if (!empty) NewLine(depth);
    out += list ? ']' : '}';
  }
  bool Cycle() { return false; }
};

bool Write(const Value& root, bool indent, std::string& out) {
  JsonText text{indent, out};
  return Walk(root, text);
}

}  // namespace

std::string Dump(const Value& v) {
  std::string out;
  if (!Write(v, false, out)) return {};
  return out;
}

std::string DumpIndent(const Value& v) {
  std::string out;
  if (!Write(v, true, out)) return {};
  return out;
}

}  // namespace ob::jsons::impl
