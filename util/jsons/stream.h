// Reading one list out of a large JSON answer as the answer arrives, holding
// only one element of it at a time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/jsons/jsons.h"

namespace ob::jsons {

// Hands over the next piece of a text (replacing the piece's content);
// false at the end of the text.
using PieceSource = std::function<bool(std::string& piece)>;

// Every reader below reads a JSON text from `next` with the rules of
// JsonObj::Load (repairs included), after trimming white space at both ends
// as the handlers do, and returns true (or a value) only when the whole text
// is one JSON object; otherwise (empty text, another kind of value, invalid
// or truncated JSON, nesting deeper than kMaxDepth) what it handed out so
// far is to be dropped.

// Of every element of the list under the top-level key `key`, in order,
// hands over only the members named in `fields`: `record` holds one value
// per field, in the order of `fields` (null where the element lacks the
// member or is no object; of a repeated member the last). The values are
// the callback's to move out; they are null again for the next element.
// Every time `key` occurs at the top level, `restart` is called first, so
// that a repeated key replaces what an earlier one gave (the last one wins;
// a key whose value is not a list gives no elements). No element is built
// as a document, so a long list of records costs no more than its wanted
// members.
[[nodiscard]] bool StreamRecords(const PieceSource& next, std::string_view key, const std::vector<std::string>& fields,
                                 const std::function<void()>& restart,
                                 const std::function<void(std::vector<Value>& record)>& record);

// The whole text as one document: the object that JsonObj::Load reads from
// the trimmed text, without the text ever being held whole. Nothing when
// the whole text is not one JSON object.
[[nodiscard]] std::optional<JsonObj> StreamObject(const PieceSource& next);

// Hands every top-level member to `member` as it completes: its key and the
// compact text that Dump gives its value (empty where Dump fails), built
// without holding the value as a document. A repeated key comes again; the
// last one wins, as in Load.
[[nodiscard]] bool StreamMembers(const PieceSource& next,
                                 const std::function<void(std::string key, std::string text)>& member);

// Hands every element of the list under the top-level `key` over as its
// compact JSON text, with each number exactly as the answer wrote it
// (4082518 stays 4082518, 0.5 stays 0.5, 1e3 stays 1e3) and members in the
// order they came, never built as a document; `restart` as for
// StreamRecords.
[[nodiscard]] bool StreamListTexts(const PieceSource& next, std::string_view key, const std::function<void()>& restart,
                                   const std::function<void(std::string)>& element);

// The compact text, written as StreamListTexts writes elements, of the value
// under the top-level `key` (the last one, when it repeats; an empty text
// when the key is absent), or with `key` empty of the whole object. Nothing
// when the whole text is not one JSON object.
[[nodiscard]] std::optional<std::string> StreamValueText(const PieceSource& next, std::string_view key = {});

}  // namespace ob::jsons
