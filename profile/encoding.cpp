// Telling UTF-16 and UTF-32 from UTF-8 and converting them.
#include "profile/encoding.h"

#include <cstdint>

#include "util/jsons/utf8.h"

namespace ob::profile {

std::string Utf8FromWide(std::string_view text, std::size_t unit, bool big_endian) {
  // Bytes are gathered most significant first, so little-endian input is read from the unit's far
  // end; the caller keeps i + unit within the text.
  auto at = [&](std::size_t i) -> std::uint32_t {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < unit; ++k) {
      std::uint32_t b = static_cast<unsigned char>(text[i + (big_endian ? k : unit - 1 - k)]);
      v = v << 8 | b;
    }
    return v;
  };
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  for (; i + unit <= text.size(); i += unit) {
    std::uint32_t c = at(i);
    // The i + 4 test keeps the second read in range. For example, D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600. A high surrogate without a low one falls through, and the unit after it
    // is decoded by itself.
    if (unit == 2 && c >= 0xD800 && c <= 0xDBFF && i + 4 <= text.size()) {
      std::uint32_t low = at(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        jsons::AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    bool valid = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    jsons::AppendUtf8(out, valid ? c : 0xFFFD);
  }
  if (i < text.size()) jsons::AppendUtf8(out, 0xFFFD);
  return out;
}

// The result views either `text` or `storage`, so both must outlive it.
std::string_view AsUtf8(std::string_view text, std::string& storage) {
  auto starts = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
  auto zero = [&](std::size_t i) { return i < text.size() && text[i] == '\0'; };
  auto nonzero = [&](std::size_t i) { return i < text.size() && text[i] != '\0'; };
  using namespace std::string_view_literals;
  // UTF-32 is tested before UTF-16 because FF FE 00 00 also starts with the UTF-16 mark FF FE. The
  // sv suffix keeps the embedded zeros; a plain literal would end at the first one and match every
  // text.
  if (starts("\0\0\xFE\xFF"sv) || (zero(0) && zero(1) && zero(2) && nonzero(3))) {
    storage = Utf8FromWide(text.substr(starts("\0\0\xFE\xFF"sv) ? 4 : 0), 4, true);
    return storage;
  }
  if (starts("\xFF\xFE\0\0"sv) || (nonzero(0) && zero(1) && zero(2) && zero(3))) {
    storage = Utf8FromWide(text.substr(starts("\xFF\xFE\0\0"sv) ? 4 : 0), 4, false);
    return storage;
  }
  if (starts("\xFE\xFF"sv) || (zero(0) && nonzero(1))) {
    storage = Utf8FromWide(text.substr(starts("\xFE\xFF"sv) ? 2 : 0), 2, true);
    return storage;
  }
  if (starts("\xFF\xFE"sv) || (nonzero(0) && zero(1))) {
    storage = Utf8FromWide(text.substr(starts("\xFF\xFE"sv) ? 2 : 0), 2, false);
    return storage;
  }
  return text;
}

}  // namespace ob::profile
