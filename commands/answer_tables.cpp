// The list and member tables of the handlers.
#include "commands/answer_tables.h"

#include <map>
#include <ostream>
#include <utility>

#include "commands/json_output.h"

namespace ob {

namespace {

// Every leading and every trailing '"' removed, in place.
void StripQuotes(std::string& text) {
  auto last = text.find_last_not_of('"');
  if (last == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(last + 1);
  text.erase(0, text.find_first_not_of('"'));
}

}  // namespace

Result PrintStreamedList(const Context& ctx, Sent sent, std::string_view key, const std::vector<ListColumn>& columns,
                         std::string_view none) {
  if (!sent) return std::unexpected(std::move(sent.error()));
  if (ctx.output == OutputFormat::kJson) return PrintJsonList(ctx, **sent, key);
  std::vector<std::string> headers;
  for (const ListColumn& c : columns) headers.push_back(c.header);
  Table table = NewTable(headers);
  std::size_t rows = 0;
  auto restart = [&] {
    table = NewTable(headers);
    rows = 0;
  };
  auto add = [&](jsons::Value record) {
    // Built cell by cell and moved in: a row written as a list of pairs
    // would copy its texts (see Table::AddRow).
    TableRow row;
    for (const ListColumn& c : columns) row.emplace(c.header, c.cell(record));
    table.AddRow(std::move(row));
    ++rows;
  };
  AnswerPieces pieces(**sent);
  if (!jsons::StreamList([&](std::string& p) { return pieces.Next(p); }, key, restart, add)) restart();
  if (pieces.Error()) return std::unexpected(*pieces.Error());
  if (rows == 0 && !none.empty()) {
    ctx.out() << none;
    return {};
  }
  table.Print(ctx.out());
  return {};
}

Result PrintObjectTable(const Context& ctx, Response& resp, const std::string& left, const std::string& right,
                        const std::function<PairRows(jsons::Value&)>& rows) {
  AnswerPieces pieces(resp);
  jsons::Value answer =
      jsons::StreamObject([&](std::string& p) { return pieces.Next(p); }).value_or(jsons::JsonObj::Empty());
  if (pieces.Error()) return std::unexpected(*pieces.Error());
  Table table = NewTable({left, right});
  for (auto& [left_cell, right_cell] : rows(answer)) {
    TableRow row;
    row.emplace(left, std::move(left_cell));
    row.emplace(right, std::move(right_cell));
    table.AddRow(std::move(row));
  }
  table.Print(ctx.out());
  return {};
}

Table StreamedMemberTable(const jsons::PieceSource& next, const std::string& name_header,
                          const std::string& value_header) {
  // In key byte order, the last of a repeated key winning, as in a JsonObj.
  std::map<std::string, std::string> texts;
  if (!jsons::StreamMembers(next, [&](std::string key, std::string text) { texts[std::move(key)] = std::move(text); })) {
    texts.clear();
  }
  Table table = NewTable({name_header, value_header});
  while (!texts.empty()) {
    auto node = texts.extract(texts.begin());
    StripQuotes(node.mapped());
    TableRow row;
    row.emplace(name_header, std::move(node.key()));
    row.emplace(value_header, std::move(node.mapped()));
    table.AddRow(std::move(row));
  }
  return table;
}

Result PrintStreamedMembers(const Context& ctx, Sent sent, const std::string& name_header,
                            const std::string& value_header) {
  if (!sent) return std::unexpected(std::move(sent.error()));
  if (ctx.output == OutputFormat::kJson) return PrintJsonObject(ctx, **sent);
  AnswerPieces pieces(**sent);
  Table table = StreamedMemberTable([&](std::string& p) { return pieces.Next(p); }, name_header, value_header);
  if (pieces.Error()) return std::unexpected(*pieces.Error());
  table.Print(ctx.out());
  return {};
}

}  // namespace ob
