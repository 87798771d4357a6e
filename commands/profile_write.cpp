// The JSON form of a profile: record order, empty members left out, four
// spaces per level, the service's escapes.
#include <string>

#include "commands/profile_fields.h"
#include "util/jsons/utf8.h"

namespace ob::profile {

namespace {

// Turns a profile into indented JSON text appended to one string, out. Value has an overload per
// kind of member; records and lists call it again for their parts, with level one higher, so the
// nesting of the data drives the recursion. A record asks Empty about each member before writing
// its key, and text, keys included, goes through Quote. WriteJson runs it once per profile on a
// fresh Writer, since out is never cleared.
class Writer {
 public:
  std::string out;

  template <Record R>
  void Value(const R& r, int level) {
    out += '{';
    // Stays true until a member is really written, so skipped members leave no stray comma, and a
    // record with nothing to write closes as {} on the same line.
    bool first = true;
    Fields(r, [&](std::string_view key, const auto& member) {
      if (Empty(member)) return;
      if (!first) out += ',';
      first = false;
      NewLine(level + 1);
      Quote(key);
      out += ": ";
      Value(member, level + 1);
    });
    if (!first) NewLine(level);
    out += '}';
  }

 private:
  static bool Empty(const std::string& s) { return s.empty(); }
  // Zero counts as unset: the key is left out, so a reader of the JSON cannot tell a zero from a
  // missing number.
  static bool Empty(std::uint32_t v) { return v == 0; }
  template <class T>
  static bool Empty(const List<T>& l) {
    return !l || l->empty();
  }
  template <Record R>
  static bool Empty(const std::optional<R>& r) {
    return !r;
  }
  // A record held by value (the request part of the secrets) is always
  // written, as {} when it holds nothing.
  template <Record R>
  static bool Empty(const R&) {
    return false;
  }

  void Value(const std::string& s, int) { Quote(s); }
  void Value(std::uint32_t v, int) { out += std::to_string(v); }
  template <Record R>
  void Value(const std::optional<R>& r, int level) {
    if (r) {
      Value(*r, level);
    } else {
      out += "null";  // a null element of a list of records, kept as read
    }
  }
  template <class T>
  void Value(const List<T>& l, int level) {
    out += '[';
    // Elements are not tested with Empty: an empty string in a list is still written as "", which
    // keeps the count and positions. An absent list skips the loop and gives [].
    for (std::size_t i = 0; l && i < l->size(); ++i) {
      if (i > 0) out += ',';
      NewLine(level + 1);
      Value((*l)[i], level + 1);
    }
    if (l && !l->empty()) NewLine(level);
    out += ']';
  }

  void NewLine(int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 4, ' ');
  }

  void Quote(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      std::size_t n = jsons::Utf8SequenceLength(s, i);
      if (n == 0) {
        out += "\\ufffd";
        ++i;
        continue;
      }
      // U+2028 and U+2029 are the bytes E2 80 A8 and E2 80 A9. Testing n == 3 first keeps the
      // reads at i + 1 and i + 2 inside the text.
      if (n == 3 && c == 0xE2 && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
        out += s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      } else if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      } else {
        out.append(s.substr(i, n));
      }
      i += n;
    }
    out += '"';
  }
};

}  // namespace

std::string WriteJson(const Profile& p) {
  Writer w;
  w.Value(p, 0);
  // A member of a local is not moved implicitly on return; without std::move the whole text would
  // be copied.
  return std::move(w.out);
}

}  // namespace ob::profile
