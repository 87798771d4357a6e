/*
 * Writes service answers as JSON for scripts, falling back to an empty list, an empty object or
 * re-indented text when the answer lacks the expected shape. The two Print functions pull the
 * response through AnswerPieces into a streaming parser and print only after parsing ends, so a
 * failed transfer leaves no partial output.
 */
#include "commands/json_output.h"

#include <ostream>
#include <utility>
#include <vector>

#include "commands/service_request.h"
#include "i18n/i18n.h"
#include "util/format.h"
#include "util/jsons/stream.h"
#include "util/reindent.h"

namespace ob {

std::expected<OutputFormat, Failure> ChooseOutput(std::string_view value) {
  if (value.empty() || value == "table") return OutputFormat::kTable;
  if (value == "json") return OutputFormat::kJson;
  return std::unexpected(InputFailure(
      Fill(T("OB_OUTPUT=%s is not an output format; use json, or table (the default)."), {std::string(value)})));
}

Result PrintJsonList(const Context& ctx, Response& resp, std::string_view key) {
  // Held until the answer has arrived whole, as the table's rows are: a
  // repeated key replaces them, and a broken answer gives none.
  std::vector<std::string> records;
  AnswerPieces pieces(resp);
  const bool whole = jsons::StreamListTexts([&](std::string& p) { return pieces.Next(p); }, key,
                                            [&] { records.clear(); },
                                            [&](std::string text) { records.push_back(std::move(text)); });
  // Checked before the parse result: a broken transfer also cuts the JSON short, and would
  // otherwise be printed as an empty list and count as success.
  if (pieces.Error()) return std::unexpected(*pieces.Error());
  // Records collected before the JSON turned out malformed are dropped here too.
  if (!whole || records.empty()) {
    ctx.out() << "[]\n";
    return {};
  }
  std::ostream& out = ctx.out();
  out << "[\n";
  for (std::size_t i = 0; i < records.size(); ++i) {
    out << records[i] << (i + 1 < records.size() ? ",\n" : "\n");
    // Swapping with a temporary frees the buffer, which clear() need not do.
    std::string().swap(records[i]);  // released as soon as it is written
  }
  out << "]\n";
  return {};
}

Result PrintJsonObject(const Context& ctx, Response& resp, std::string_view key) {
  AnswerPieces pieces(resp);
  std::optional<std::string> text = jsons::StreamValueText([&](std::string& p) { return pieces.Next(p); }, key);
  if (pieces.Error()) return std::unexpected(*pieces.Error());
  // The value may be valid JSON of another type, such as an array or a number, so its first
  // character decides.
  if (!text || !text->starts_with('{')) {
    ctx.out() << "{}\n";
    return {};
  }
  ctx.out() << *text << "\n";
  return {};
}

void WriteEchoedAnswer(const Context& ctx, std::string_view body) {
  if (ctx.output == OutputFormat::kJson) {
    // Makes the whole body a source of one piece: the first call hands it over, the second reports
    // the end.
    bool given = false;
    std::optional<std::string> text = jsons::StreamValueText([&](std::string& piece) {
      if (given) return false;
      given = true;
      piece.assign(body);
      return true;
    });
    if (text) {
      ctx.out() << *text;
      return;
    }
  }
  WriteReindented(ctx.out(), body);
}

}  // namespace ob
