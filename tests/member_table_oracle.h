// The member table built from a whole document: what the streamed member
// table (commands/answer_tables.h) must print for the same answer.
#pragma once

#include <string>
#include <string_view>

#include "util/ascii.h"
#include "util/jsons/jsons.h"
#include "util/table.h"
#include "tests/json_reads.h"

namespace ob::oracle {

// The answer's body trimmed and read as a JSON object, as the handlers read
// one; anything else (empty, not JSON, another kind of value) gives an empty
// object.
inline jsons::JsonObj ParseAnswer(std::string_view body) { return jsons::NewJsonObj({TrimSpace(body)}); }

// Compact JSON of `v` with every leading and every trailing '"' removed, so a
// text shows without its quotes but keeps its escapes.
inline std::string MemberText(const jsons::Value& v) {
  std::string text = jsons::DumpValue(v);
  auto last = text.find_last_not_of('"');
  if (last == std::string::npos) return {};
  text.erase(last + 1);
  text.erase(0, text.find_first_not_of('"'));
  return text;
}

// A two-column table headed `name_header` and `value_header` holding every
// member of `obj` in key order (none for a null object).
inline Table MemberTable(const jsons::JsonObj& obj, const std::string& name_header, const std::string& value_header) {
  Table table = NewTable({name_header, value_header});
  for (const auto& [key, value] : MembersOf(obj)) table.AddRow({{name_header, key}, {value_header, MemberText(value)}});
  return table;
}

}  // namespace ob::oracle
