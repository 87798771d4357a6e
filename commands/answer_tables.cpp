// The list and member tables of the handlers.
#include "commands/answer_tables.h"

#include <algorithm>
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
  // Only the members the columns show are read out of each record, each
  // into its slot; one set of cells serves every row, texts moved in and
  // out, never copied on the way (see Table::AddRow).
  std::vector<std::string> fields;
  std::vector<std::size_t> field_of(columns.size());
  for (std::size_t k = 0; k < columns.size(); ++k) {
    auto it = std::find(fields.begin(), fields.end(), columns[k].cell.key);
    field_of[k] = static_cast<std::size_t>(it - fields.begin());
    if (it == fields.end()) fields.push_back(columns[k].cell.key);
  }
  std::vector<std::string> cells(columns.size());
  auto add = [&](std::vector<jsons::Value>& record) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      jsons::Value v = columns[k].cell.take(record[field_of[k]]);
      if (v.IsString()) {
        cells[k] = v.TakeString();
      } else if (!v.IsNull()) {
        cells[k] = DefaultText(v);
      }
    }
    table.AddRow(cells);
    ++rows;
  };
  AnswerPieces pieces(**sent);
  if (!jsons::StreamRecords([&](std::string& p) { return pieces.Next(p); }, key, fields, restart, add)) restart();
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
  // In key byte order, the last of a repeated key winning, as in a JsonObj:
  // the members are kept in the order they come, then sorted (stably, so
  // that the last of equal keys is the last of its run). A vector holds them
  // in far less room than a tree and sorts in about linear time when the
  // service sends its keys mostly in order.
  std::vector<std::pair<std::string, std::string>> members;
  if (!jsons::StreamMembers(next, [&](std::string key, std::string text) {
        members.emplace_back(std::move(key), std::move(text));
      })) {
    members.clear();
  }
  std::vector<std::size_t> order(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto by_key = [&](std::size_t a, std::size_t b) { return members[a].first < members[b].first; };
  if (!std::is_sorted(order.begin(), order.end(), by_key)) std::stable_sort(order.begin(), order.end(), by_key);
  Table table = NewTable({name_header, value_header});
  std::vector<std::string> cells(2);
  for (std::size_t k = 0; k < order.size(); ++k) {
    auto& [key, text] = members[order[k]];
    if (k + 1 < order.size() && members[order[k + 1]].first == key) {
      std::string().swap(text);  // a later member of the same key wins
      continue;
    }
    StripQuotes(text);
    cells[0] = std::move(key);
    cells[1] = std::move(text);
    std::string().swap(key);
    std::string().swap(text);
    table.AddRow(cells);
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
