// Repairs that make a service's JSON text acceptable to the parser, whole or
// piece by piece: invalid UTF-8 and unpaired surrogate escapes become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace ob::jsons {

// Rewrites JSON text so that the parser takes it as the service meant it:
// every byte outside a well-formed UTF-8 sequence becomes U+FFFD, every
// "\uXXXX" escape of a surrogate without its partner becomes "\ufffd", and
// the number -0 is written -0.0 so that the parser keeps its sign. Outside
// texts such bytes stay a syntax error either way.
class TextRepair {
 public:
  // Appends the repaired form of `piece` to `out`. The few bytes at the end
  // of a piece that may belong to a sequence that the next piece completes
  // are held back until then; `last` marks the final piece.
  void Feed(std::string_view piece, bool last, std::string& out);

  struct State {
    bool in_string = false;
    int previous = -1;  // the byte before the current one; -1 at the start
  };

 private:
  State state_;
  std::string held_;
};

// Whether TextRepair would change anything in the whole text `text`, so
// that a text that needs no repair is parsed without being copied.
bool NeedsRepair(std::string_view text);

}  // namespace ob::jsons
