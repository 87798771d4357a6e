// Reading JSON text into document values: a text that needs it is repaired
// first (invalid UTF-8 and unpaired surrogate escapes become U+FFFD, which
// the parser would otherwise refuse), then nlohmann's SAX parser builds our
// own values without recursion, refusing nesting deeper than kMaxDepth.
#include <string>

#include <nlohmann/json.hpp>

#include "util/jsons/builder.h"
#include "util/jsons/impl.h"
#include "util/jsons/repair.h"

namespace ob::jsons::impl {

namespace {

const char* KindName(const Value& v) {
  if (v.IsList()) return "list";
  if (v.IsString()) return "text";
  if (v.IsNumber()) return "number";
  if (v.IsBool()) return "boolean";
  return "null";
}

}  // namespace

std::string Load(JsonObj& into, std::string_view text) {
  if (text.empty()) return {};
  Builder b;
  bool ok = false;
  // The parser would skip a byte order mark, but only white space may
  // surround the value.
  if (text.starts_with("\xEF\xBB\xBF")) return "invalid character: byte order mark before the JSON value";
  // The parser takes a NUL byte for the end of the input and would accept
  // "{}\0anything"; JSON has no place for one, inside texts or out.
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    return "invalid character: NUL byte at offset " + std::to_string(nul);
  try {
    // Answers are large and nearly always need no repair: copy only if so.
    std::string repaired;
    if (NeedsRepair(text)) {
      TextRepair().Feed(text, true, repaired);
      text = repaired;
    }
    ok = nlohmann::json::sax_parse(text, &b, nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    return e.what();
  }
  if (!ok) return b.error.empty() ? "invalid JSON" : b.error;
  if (b.root.IsNull()) return {};
  Members* m = b.root.MembersPtr();
  if (!m) return std::string("cannot load a JSON ") + KindName(b.root) + " into an object";
  Members* target = Value(into).MembersPtr();
  if (!target) return {};  // a null object keeps nothing
  for (auto& kv : *m) (*target)[kv.first] = std::move(kv.second);
  return {};
}

}  // namespace ob::jsons::impl
