// Long texts kept out of the JSON parser: the piece-by-piece readers decode
// them here, once, instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ob::jsons::impl {

// Takes every text (JSON string, keys included) of more than kLongText bytes
// as written out of a JSON text on its way to the parser, which reads it as
// an empty string, and decodes it itself; Claim puts it back in its place.
// nlohmann's parser holds a text twice while reading it (as written, whose
// room it keeps until the whole parse ends, and decoded), grows both copies
// at once, and copies the written one several times into the message of a
// parse that fails: a long text in an answer, or in an answer cut or refused
// for its size, would cost three to six times its size.
class LongTexts {
 public:
  static constexpr std::size_t kLongText = 64 << 10;

  // Appends `piece` to `out` with the long texts taken out; a text is passed
  // on only once it is complete. Returns false on a long text the parser
  // would refuse: the text as a whole is then invalid.
  [[nodiscard]] bool Feed(std::string_view piece, std::string& out);
  // Whether the text fed so far ends inside a text: the parser has not seen
  // that text begin, so the end of the input alone would not fail the parse.
  bool InText() const { return in_text_; }
  // Called for each string and key the parser reads, in order: the decoded
  // text when it was taken out (the parser read an empty string in its
  // place). Its reader moves it on or drops it: left in the parser's buffer,
  // it would stay there until the parse ends.
  std::optional<std::string> Claim();

 private:
  // Decodes the inside of a text as nlohmann's parser does, and refuses what
  // it refuses. The bytes from 0x80 up are passed as they are: the repair
  // before has left only well-formed UTF-8.
  // The decoded text, grown in blocks and joined once at its end: a string
  // growing by doubling its room holds the text twice each time it moves.
  class Blocks {
   public:
    void Append(std::string_view s);
    // The whole text, each block released as soon as it is copied, with
    // room for the two quotes StreamMembers puts around it in place.
    std::string Join();

   private:
    // From 128 KiB, doubling up to 64 MiB: a block beyond the sizes the
    // allocator may keep for itself goes back to the system when released.
    static constexpr std::size_t kFirstBlock = 128 << 10, kLastBlock = 64 << 20;
    std::vector<std::string> blocks_;
  };

  class Decoder {
   public:
    [[nodiscard]] bool Feed(std::string_view in, Blocks& out);
    [[nodiscard]] bool Finished() const { return state_ == State::kPlain; }

   private:
    enum class State { kPlain, kEscape, kHex, kLowBackslash, kLowU, kLowHex };
    [[nodiscard]] bool Step(char c, Blocks& out);
    State state_ = State::kPlain;
    int digits_ = 0;
    std::uint32_t unit_ = 0;  // the \u escape being read
    std::uint32_t high_ = 0;  // a high surrogate waiting for its low one
  };

  // The end of the text that begins at in[i] (its closing quote), or
  // in.size() when it goes on in the next piece.
  std::size_t TextEnd(std::string_view in, std::size_t i);

  bool in_text_ = false;
  bool escaped_ = false;       // the last byte inside the text was an escaping backslash
  bool taking_ = false;        // the current text is being taken out
  std::string written_;        // the current text as written, while it may still be short
  Decoder decoder_;
  Blocks decoded_;             // the current text, decoded, once taken out
  std::size_t started_ = 0;    // texts begun
  std::size_t claimed_ = 0;    // texts the parser has read
  std::deque<std::pair<std::size_t, std::string>> taken_;  // by the number of the text
};

}  // namespace ob::jsons::impl
