#include "client/escape.h"

#include "util/jsons/utf8.h"

namespace ob {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, const char* prefix, unsigned char u) {
  out += prefix;
  out += kHex[u >> 4];
  out += kHex[u & 0x0f];
}

std::string Escape(std::string_view text, bool keep_lines) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u < 0x80) {
      const bool kept = keep_lines && (u == '\t' || u == '\n');
      if ((u < 0x20 || u == 0x7f) && !kept) {
        AppendEscaped(out, "\\x", u);
      } else {
        out += text[i];
      }
      ++i;
      continue;
    }
    // A C1 control is two bytes in UTF-8 (C2 80 to C2 9F); a lone byte of
    // that range is one to a terminal that does not read UTF-8.
    const std::size_t n = jsons::Utf8SequenceLength(text, i);
    if (n == 2 && u == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      AppendEscaped(out, "\\u00", static_cast<unsigned char>(text[i + 1]));
    } else if (n == 0 && u <= 0x9f) {
      AppendEscaped(out, "\\x", u);
    } else {
      out.append(text.substr(i, n == 0 ? 1 : n));
    }
    i += n == 0 ? 1 : n;
  }
  return out;
}

}  // namespace

std::string EscapeControls(std::string_view text) { return Escape(text, false); }

std::string EscapeServiceText(std::string_view text) { return Escape(text, true); }

}  // namespace ob
