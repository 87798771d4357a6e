// The exact JSON writer: keys in byte order, the escapes below, the shared
// number text; compact or with two-space indentation. Iterative, so nesting
// depth costs no stack; a cycle, nesting beyond kMaxDepth or a number that
// is not finite makes the whole text empty.
#include <cmath>
#include <unordered_set>

#include "util/jsons/impl.h"
#include "util/jsons/quote.h"
#include "util/jsons/utf8.h"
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

// One open list or object while writing.
struct Frame {
  const List* list = nullptr;
  const Members* members = nullptr;
  std::size_t index = 0;
  Members::const_iterator it;
  bool first = true;
};

bool Write(const Value& root, bool indent, std::string& out) {
  std::vector<Frame> stack;
  std::unordered_set<const void*> open;  // containers being written: a repeat is a cycle
  auto newline = [&] {
    if (!indent) return;
    out += '\n';
    out.append(2 * stack.size(), ' ');
  };
  // Writes a scalar or an empty container, or opens a non-empty one.
  auto start = [&](const Value& v) -> bool {
    if (v.IsNull()) {
      out += "null";
    } else if (v.IsBool()) {
      out += v.AsBool() ? "true" : "false";
    } else if (v.IsWhole()) {
      out += FormatWhole(v.AsWhole());
    } else if (v.IsFloat()) {
      if (!std::isfinite(v.AsNumber())) return false;
      out += FormatFloat(v.AsNumber());
    } else if (v.IsString()) {
      AppendQuoted(v.AsString(), out);
    } else if (const List* l = v.ListPtr(); v.IsList()) {
      if (!l || l->empty()) {
        out += "[]";
        return true;
      }
      if (stack.size() >= kMaxDepth || !open.insert(l).second) return false;
      out += '[';
      stack.push_back(Frame{.list = l});
    } else {
      const Members* m = v.MembersPtr();
      if (!m || m->empty()) {
        out += "{}";
        return true;
      }
      if (stack.size() >= kMaxDepth || !open.insert(m).second) return false;
      out += '{';
      stack.push_back(Frame{.members = m, .it = m->begin()});
    }
    return true;
  };

  if (!start(root)) return false;
  while (!stack.empty()) {
    Frame& f = stack.back();
    bool more = f.list ? f.index < f.list->size() : f.it != f.members->end();
    if (!more) {
      const void* c = f.list ? static_cast<const void*>(f.list) : f.members;
      char close = f.list ? ']' : '}';
      open.erase(c);
      stack.pop_back();
      newline();
      out += close;
      continue;
    }
    if (!f.first) out += ',';
    f.first = false;
    newline();
    const Value* child;
    if (f.list) {
      child = &(*f.list)[f.index++];
    } else {
      AppendQuoted(f.it->first, out);
      out += indent ? ": " : ":";
      child = &(f.it++)->second;
    }
    if (!start(*child)) return false;  // `f` may be stale from here on
  }
  return true;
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
