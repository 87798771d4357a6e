// Reading JSON text into document values: the bytes are repaired first
// (invalid UTF-8 and unpaired surrogate escapes become U+FFFD, which the
// parser would otherwise refuse), then nlohmann's SAX parser builds our own
// values without recursion, refusing nesting deeper than kMaxDepth.
#include <cctype>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/jsons/impl.h"
#include "util/jsons/utf8.h"

namespace ob::jsons::impl {

namespace {

bool IsHex4(std::string_view s, std::size_t i) {
  if (i + 4 > s.size()) return false;
  for (std::size_t k = i; k < i + 4; ++k)
    if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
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

// Whether the number token at text[i] is exactly "-0".
bool IsNegativeZero(std::string_view text, std::size_t i) {
  auto oneOf = [](char c, std::string_view set) { return set.find(c) != std::string_view::npos; };
  if (i > 0 && !oneOf(text[i - 1], " \t\r\n[,:")) return false;  // "1e-0" is not one
  if (text.substr(i, 2) != "-0") return false;
  return i + 2 == text.size() || !oneOf(text[i + 2], ".eE0123456789");
}

// A copy of `text` in which every byte outside a well-formed UTF-8 sequence
// is U+FFFD and every "\uXXXX" escape of a surrogate without its partner is
// "\ufffd". Outside texts such bytes stay a syntax error either way. The
// number -0 is written -0.0 so that the parser keeps its sign.
std::string Repair(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (!inString && c == '-' && IsNegativeZero(text, i)) {
      out += "-0.0";
      i += 2;
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
      std::size_t n = Utf8SequenceLength(text, i);
      if (n == 0) {
        out += kReplacement;
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    if (c == '"') inString = !inString;
    if (!inString || c != '\\' || i + 1 >= text.size()) {
      out += c;
      ++i;
      continue;
    }
    if (text[i + 1] != 'u' || !IsHex4(text, i + 2)) {
      out.append(text.substr(i, 2));  // the escaped character stays as written
      i += 2;
      continue;
    }
    unsigned u = Hex4(text, i + 2);
    if (u >= 0xD800 && u <= 0xDBFF && text.substr(i + 6, 2) == "\\u" && IsHex4(text, i + 8)) {
      unsigned low = Hex4(text, i + 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      out += "\\ufffd";
    } else {
      out.append(text.substr(i, 6));
    }
    i += 6;
  }
  return out;
}

const char* KindName(const Value& v) {
  if (v.IsList()) return "list";
  if (v.IsString()) return "text";
  if (v.IsNumber()) return "number";
  if (v.IsBool()) return "boolean";
  return "null";
}

// Builds one document value from the parser's events.
class Builder {
 public:
  using json = nlohmann::json;

  Value root;
  std::string error;

  bool null() { return Add(Value()); }
  bool boolean(bool b) { return Add(Value(b)); }
  bool number_integer(json::number_integer_t n) { return Add(Value(static_cast<double>(n))); }
  bool number_unsigned(json::number_unsigned_t n) { return Add(Value(static_cast<double>(n))); }
  bool number_float(json::number_float_t d, const std::string&) { return Add(Value(d)); }
  bool string(std::string& s) { return Add(Value(std::move(s))); }
  bool binary(json::binary_t&) { return false; }
  bool key(std::string& k) {
    key_ = std::move(k);
    return true;
  }
  bool start_object(std::size_t) { return Open(Value(JsonObj::Empty())); }
  bool start_array(std::size_t) { return Open(Value(List())); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& e) {
    error = e.what();
    return false;
  }

 private:
  // Stores `v` in the innermost open container, or as the root.
  bool Add(Value v) {
    if (open_.empty()) {
      root = std::move(v);
    } else if (List* l = open_.back().ListPtr()) {
      l->push_back(std::move(v));
    } else {
      // A repeated key replaces the earlier member: the last one wins.
      (*open_.back().MembersPtr())[key_] = std::move(v);
    }
    return true;
  }
  bool Open(Value v) {
    if (open_.size() >= kMaxDepth) {
      error = "JSON nesting deeper than " + std::to_string(kMaxDepth) + " levels";
      return false;
    }
    Value held = v;  // shares the container that Add stores in its parent
    Add(std::move(v));
    open_.push_back(std::move(held));
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }

  std::string key_;
  std::vector<Value> open_;
};

}  // namespace

std::string Load(JsonObj& into, std::string_view text) {
  if (text.empty()) return {};
  Builder b;
  bool ok = false;
  // The parser would skip a byte order mark, but only white space may
  // surround the value.
  if (text.starts_with("\xEF\xBB\xBF")) return "invalid character: byte order mark before the JSON value";
  try {
    std::string repaired = Repair(text);
    ok = nlohmann::json::sax_parse(repaired, &b, nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    return e.what();
  }
  if (!ok) return b.error.empty() ? "invalid JSON" : b.error;
  if (b.root.IsNull()) return {};
  Members* m = b.root.MembersPtr();
  if (!m) return std::string("cannot load a JSON ") + KindName(b.root) + " into an object";
  Members* target = Value(into).MembersPtr();
  if (!target) return {};  // a null object keeps nothing
  for (auto& kv : *m) (*target)[kv.first] = std::move(kv.second);
  return {};
}

}  // namespace ob::jsons::impl
