// Cells of the status, retention, session, token and registration tables,
// each taken from one entry of a list in the service's answer. The service
// sends objects with members of known types; an entry that is not an object,
// or a member that is missing or of another type, gives an empty cell.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "util/jsons/jsons.h"

namespace ob {

// The member `key` of the entry itself, moved out (null when the entry is no
// object or lacks it): an entry becomes its row once, and a long text in it
// is never copied on the way.
jsons::Value TakeMember(jsons::Value& entry, std::string_view key);

// A text member as received, moved out of the entry as TakeMember does.
std::string TextCell(jsons::Value& entry, std::string_view key);

// A number member in the shortest form that reads back the same
// ("1.5e+06", "365").
std::string NumberCell(const jsons::Value& entry, std::string_view key);

// A number member with its fraction dropped, in plain digits. Values beyond
// the 64-bit range show as the nearest 64-bit value.
std::string TruncatedCell(const jsons::Value& entry, std::string_view key);

// How a list table's column takes its cell from a record: the record's
// member `key` (null when missing), made into the cell by `take`, which may
// move it out (then a later column of the same key finds null).
struct CellOf {
  std::string key;
  std::function<jsons::Value(jsons::Value& member)> take;
};

// Columns of the cells above: TextCell, NumberCell, TruncatedCell or the
// member itself (TakeMember) of each record.
CellOf TextOf(std::string key);
CellOf NumberOf(std::string key);
CellOf TruncatedOf(std::string key);
CellOf MemberOf(std::string key);

}  // namespace ob
