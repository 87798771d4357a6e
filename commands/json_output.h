// The JSON form of what the handlers print as tables or echoed answers, for
// scripts (OB_OUTPUT=json): the service's own member names and values, each
// number exactly as it arrived.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "commands/command.h"

namespace ob {

// The output mode OB_OUTPUT names: unset, empty or "table" the tables,
// "json" JSON; any other value is the failure, before any request.
[[nodiscard]] std::expected<OutputFormat, Failure> ChooseOutput(std::string_view value);

// Prints the list `key` of the answer (its status already checked) as a JSON
// array of its records, one per line, each as the service sent it (compact,
// members in their order), read as it arrives. An answer that is not one
// JSON object gives "[]", as it gives an empty table.
[[nodiscard]] Result PrintJsonList(const Context& ctx, Response& resp, std::string_view key);

// Prints the answer (its status already checked) as one JSON object: the
// whole answer, or with `key` the object under that top-level member. An
// answer (or member) that is no object gives "{}", as it gives no rows.
[[nodiscard]] Result PrintJsonObject(const Context& ctx, Response& resp, std::string_view key = {});

// An answer already read whole, echoed as the output mode says: in the JSON
// mode compact, values as they arrived; in the table mode, and for an answer
// that is no JSON object, re-indented, written as it is made (deep nesting
// makes that layout far longer than the answer). No line break at the end.
void WriteEchoedAnswer(const Context& ctx, std::string_view body);

}  // namespace ob
