// Re-indenting JSON text as it stands, for echoing a service's answer.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace ob {

// `body` laid out with each member and element on its own line, two spaces
// per level, ": " after keys, closing brackets on their own line at their
// opener's indentation, empty containers as {} and []. Keys keep their order
// and strings, numbers and literals their exact text. Leading white space is
// dropped, trailing white space kept as received. Writes nothing when `body`
// is not exactly one valid JSON value (or nests deeper than
// jsons::kMaxDepth). No line break is added at the end.
//
// The layout is written to `out` in pieces as it is made: deep nesting makes
// it far longer than the body (each line is indented by its depth), so it is
// never held whole. Stops early once `out` has failed.
void WriteReindented(std::ostream& out, std::string_view body);

// The same layout as one text: the empty text when `body` is not exactly one
// valid JSON value. For short bodies only.
std::string Reindent(std::string_view body);

}  // namespace ob
