// LongTexts: texts pass through whole when short; a long one is decoded here
// as it arrives, and the parser reads "" in its place.
#include "util/jsons/long_texts.h"

#include <algorithm>

#include "util/jsons/utf8.h"

namespace ob::jsons::impl {

namespace {

// Gives -1 for a byte that is no hex digit, which Step takes as a refusal.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void LongTexts::Blocks::Append(std::string_view s) {
  while (!s.empty()) {
    // A block is filled only up to the room reserved for it, so its bytes never move while the
    // text grows. A text of 300 KiB fills a first block of about 128 KiB and leaves the rest in a
    // second with twice the room.
    if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
      const std::size_t room = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity() * 2, kLastBlock);
      blocks_.emplace_back().reserve(room);
    }
    std::string& block = blocks_.back();
    const std::size_t n = std::min(s.size(), block.capacity() - block.size());
    block.append(s.substr(0, n));
    s.remove_prefix(n);
  }
}

std::string LongTexts::Blocks::Join() {
  std::size_t size = 0;
  for (const std::string& block : blocks_) size += block.size();
  std::string text;
  text.reserve(size + 2);
  for (std::string& block : blocks_) {
    text += block;
    // Swapping with a temporary gives the block's memory back at once; clear() could keep it until
    // the loop ends.
    std::string().swap(block);
  }
  blocks_.clear();
  return text;
}

// The state outlives the call, so an escape cut by the end of one piece goes on with the first
// byte of the next.
bool LongTexts::Decoder::Feed(std::string_view in, Blocks& out) {
  std::size_t i = 0;
  while (i < in.size()) {
    if (state_ == State::kPlain) {
      // Most of a long text is plain bytes: copied a run at a time.
      std::size_t j = i;
      while (j < in.size() && in[j] != '\\' && static_cast<unsigned char>(in[j]) >= 0x20) ++j;
      out.Append(in.substr(i, j - i));
      i = j;
      if (i == in.size()) break;
    }
    if (!Step(in[i++], out)) return false;
  }
  return true;
}

bool LongTexts::Decoder::Step(char c, Blocks& out) {
  switch (state_) {
    case State::kPlain:
      if (c == '\\') {
        state_ = State::kEscape;
        return true;
      }
      return false;  // a control character, which must be escaped
    case State::kEscape:
      state_ = State::kPlain;
      switch (c) {
        case '"': out.Append("\""); return true;
        case '\\': out.Append("\\"); return true;
        case '/': out.Append("/"); return true;
        case 'b': out.Append("\b"); return true;
        case 'f': out.Append("\f"); return true;
        case 'n': out.Append("\n"); return true;
        case 'r': out.Append("\r"); return true;
        case 't': out.Append("\t"); return true;
        case 'u':
          state_ = State::kHex;
          digits_ = 0;
          unit_ = 0;
          return true;
        default: return false;
      }
    case State::kLowBackslash:
      if (c != '\\') return false;
      state_ = State::kLowU;
      return true;
    case State::kLowU:
      if (c != 'u') return false;
      state_ = State::kLowHex;
      digits_ = 0;
      unit_ = 0;
      return true;
    case State::kHex:
    case State::kLowHex: {
      const int v = HexValue(c);
      if (v < 0) return false;
      unit_ = unit_ * 16 + static_cast<std::uint32_t>(v);
      if (++digits_ < 4) return true;
      const bool low = unit_ >= 0xDC00 && unit_ <= 0xDFFF;
      std::uint32_t cp = unit_;
      if (state_ == State::kLowHex) {
        // A high surrogate takes a low one, and only that.
        if (!low) return false;
        cp = 0x10000 + ((high_ - 0xD800) << 10) + (unit_ - 0xDC00);
      } else if (unit_ >= 0xD800 && unit_ <= 0xDBFF) {
        // Nothing is written until the low half arrives; a text that closes before then fails the
        // Finished check in LongTexts::Feed.
        high_ = unit_;
        state_ = State::kLowBackslash;
        return true;
      } else if (low) {
        return false;  // a low surrogate without its high one
      }
      std::string utf8;
      AppendUtf8(utf8, cp);
      out.Append(utf8);
      state_ = State::kPlain;
      return true;
    }
  }
  return false;
}

// Only looks for the closing quote and checks no escape. escaped_ is kept between calls, so a
// quote that opens a piece does not close the text when the piece before ended in an escaping
// backslash.
std::size_t LongTexts::TextEnd(std::string_view in, std::size_t i) {
  for (; i < in.size(); ++i) {
    if (escaped_) {
      escaped_ = false;
    } else if (in[i] == '\\') {
      escaped_ = true;
    } else if (in[i] == '"') {
      return i;
    }
  }
  return in.size();
}

bool LongTexts::Feed(std::string_view in, std::string& out) {
  std::size_t i = 0;
  while (i < in.size()) {
    if (!in_text_) {
      const std::size_t quote = in.find('"', i);
      if (quote == std::string_view::npos) {
        out.append(in.substr(i));
        return true;
      }
      // The opening quote is passed on with the rest of the text.
      out.append(in.substr(i, quote - i));
      i = quote + 1;
      in_text_ = true;
      // Short texts and keys are counted too, so that the numbers agree with the count Claim
      // keeps.
      ++started_;
      continue;
    }
    const std::size_t end = TextEnd(in, i);
    const std::string_view part = in.substr(i, end - i);
    const bool closed = end < in.size();
    // Lengths are counted as written: 60000 bytes held and a part of 6000 exceed 65536, so the
    // text is taken out. The held bytes must reach the decoder before the part does.
    if (!taking_ && written_.size() + part.size() > kLongText) {
      taking_ = true;
      if (!decoder_.Feed(written_, decoded_)) return false;
      written_.clear();
    }
    if (taking_) {
      if (!decoder_.Feed(part, decoded_)) return false;
    } else if (!closed) {
      written_ += part;
    }
    if (!closed) return true;
    i = end + 1;
    in_text_ = false;
    if (taking_) {
      if (!decoder_.Finished()) return false;
      taken_.emplace_back(started_, decoded_.Join());
      taking_ = false;
      out += "\"\"";
    } else {
      out += '"';
      out += written_;
      out += part;
      out += '"';
      written_.clear();
    }
  }
  return true;
}

// Must be called exactly once per string or key, even when nothing was taken out, or later texts
// land in the wrong place. If only the third text was long, the first two calls return nothing and
// the third returns it. Texts are queued in rising order, so looking at the front is enough.
std::optional<std::string> LongTexts::Claim() {
  ++claimed_;
  if (taken_.empty() || taken_.front().first != claimed_) return std::nullopt;
  std::optional<std::string> text(std::move(taken_.front().second));
  taken_.pop_front();
  return text;
}

}  // namespace ob::jsons::impl
