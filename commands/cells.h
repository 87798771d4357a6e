// Cells of the status, retention and session tables, each taken from one
// entry of a list in the service's answer. The service sends objects with
// members of known types; an entry that is not an object, or a member that
// is missing or of another type, gives an empty cell.
#pragma once

#include <string>
#include <string_view>

#include "util/jsons/jsons.h"

namespace ob {

// A text member as received.
std::string TextCell(const jsons::Value& entry, std::string_view key);

// A number member in the shortest form that reads back the same
// ("1.5e+06", "365").
std::string NumberCell(const jsons::Value& entry, std::string_view key);

// A number member with its fraction dropped, in plain digits. Values beyond
// the 64-bit range show as the nearest 64-bit value.
std::string TruncatedCell(const jsons::Value& entry, std::string_view key);

}  // namespace ob
