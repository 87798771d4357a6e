// The member table of the session commands.
#include "commands/member_table.h"

#include <map>

namespace ob {

namespace {

std::string WithoutQuotes(const std::string& text) {
  auto first = text.find_first_not_of('"');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of('"') - first + 1);
}

}  // namespace

std::string MemberText(const jsons::Value& v) { return WithoutQuotes(jsons::DumpValue(v)); }

Table MemberTable(const jsons::JsonObj& obj, const std::string& name_header, const std::string& value_header) {
  Table table = NewTable({name_header, value_header});
  for (const auto& [key, value] : obj.members())
    table.AddRow({{name_header, key}, {value_header, MemberText(value)}});
  return table;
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
    table.AddRow({{name_header, node.key()}, {value_header, WithoutQuotes(node.mapped())}});
  }
  return table;
}

}  // namespace ob
