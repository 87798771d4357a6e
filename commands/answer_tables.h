// The tables the handlers print from the service's answers, each read as it
// arrives: a list of records, one row each, and the members of one object.
// Only what is printed is held, never the answer as a document.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/cells.h"
#include "commands/command.h"
#include "commands/service_request.h"
#include "util/jsons/jsons.h"
#include "util/jsons/stream.h"
#include "util/table.h"

namespace ob {

// A column of a list table: its header, and the cell a record gives it (see
// cells.h; a cell may move its member out of the record).
struct ListColumn {
  std::string header;
  CellOf cell;
};

// Prints the list `key` of the answer `sent` (already checked for its status)
// as a table of `columns`, each record becoming its row as it arrives. An
// answer that is not one JSON object has no records; with no records `none`,
// when given, is printed instead of the empty table. An answer cut short is
// the failure, not a shorter table. In the JSON mode, the records as a JSON
// array instead (PrintJsonList).
[[nodiscard]] Result PrintStreamedList(const Context& ctx, Sent sent, std::string_view key,
                                       const std::vector<ListColumn>& columns, std::string_view none = {});

// Prints the members of the answer `sent` (already checked for its status) as
// a two-column table headed `name_header` and `value_header`: each key beside
// its value's compact JSON with every leading and trailing '"' removed, so a
// text shows without its quotes but keeps its escapes. An answer that is not
// one JSON object gives no rows. In the JSON mode, the answer as one JSON
// object instead (PrintJsonObject).
[[nodiscard]] Result PrintStreamedMembers(const Context& ctx, Sent sent, const std::string& name_header,
                                          const std::string& value_header);

// The rows of a two-column table: each left cell beside its right one.
using PairRows = std::vector<std::pair<std::string, jsons::Value>>;

// Prints the answer (already checked for its status) as a two-column table
// headed `left` and `right`, of the rows `rows` makes from it (moving its
// members out). The answer is read as it arrives into its document, so that
// its text is not held beside it; one that is not a JSON object reads as an
// empty object. An answer cut short is the failure, not a table.
[[nodiscard]] Result PrintObjectTable(const Context& ctx, Response& resp, const std::string& left,
                                      const std::string& right, const std::function<PairRows(jsons::Value&)>& rows);

// The member table of PrintStreamedMembers for an answer read from `next` (as
// for jsons::StreamMembers).
Table StreamedMemberTable(const jsons::PieceSource& next, const std::string& name_header,
                          const std::string& value_header);

}  // namespace ob
