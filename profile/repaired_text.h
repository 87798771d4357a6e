// What both syntax readers take from a profile text: its largest size, and
// the text repaired to well-formed UTF-8 a piece at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "util/jsons/utf8.h"

namespace ob::profile {

// The largest file the readers take: the document addresses its texts with
// 32 bits. (A text that grows past that as its bytes that are not UTF-8 are
// repaired is refused while it is read.)
inline constexpr std::size_t kMaxProfileText = std::size_t{1} << 30;

// A text with every byte that does not belong to a well-formed UTF-8
// sequence replaced by U+FFFD, made a piece at a time: a repaired copy of a
// large text (up to three times its size) is never held whole.
class RepairedText {
 public:
  explicit RepairedText(std::string_view text) : text_(text) {}

  // The next piece; empty at the end.
  std::string_view Next() {
    if (at_ >= text_.size()) return {};
    std::size_t end = std::min(text_.size(), at_ + kPiece);
    if (end < text_.size()) {
      // Cut before a byte that is no continuation byte, so that no
      // sequence is split; past three continuation bytes no sequence can
      // reach, so the cut stays where it is.
      auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80; };
      std::size_t cut = end;
      while (cut > end - 3 && continuation(cut)) --cut;
      if (!continuation(cut)) end = cut;
    }
    std::string_view piece = text_.substr(at_, end - at_);
    at_ = end;
    return jsons::ReplaceInvalidUtf8(piece, storage_);
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;
  std::string_view text_;
  std::size_t at_ = 0;
  std::string storage_;
};

}  // namespace ob::profile
