// The member table: one row per top-level member of a JSON object, the key
// beside the value's compact JSON without its surrounding quotes.
#pragma once

#include <string>

#include "util/jsons/jsons.h"
#include "util/jsons/stream.h"
#include "util/table.h"

namespace ob {

// Compact JSON of `v` with every leading and every trailing '"' removed, so a
// text shows without its quotes but keeps its escapes.
std::string MemberText(const jsons::Value& v);

// A two-column table headed `name_header` and `value_header` holding every
// member of `obj` (none for a null object).
Table MemberTable(const jsons::JsonObj& obj, const std::string& name_header, const std::string& value_header);

// The same table for an answer read as it arrives (`next` as for
// jsons::StreamMembers): only the members' texts are held, never the answer
// as a document. An answer that is not one JSON object gives no rows.
Table StreamedMemberTable(const jsons::PieceSource& next, const std::string& name_header,
                          const std::string& value_header);

}  // namespace ob
