// The member table of the session commands.
#include "commands/member_table.h"

#include <map>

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

// A row of the member table, the texts moved in.
TableRow MemberRow(const std::string& name_header, std::string key, const std::string& value_header,
                   std::string text) {
  TableRow row;
  row.emplace(name_header, std::move(key));
  row.emplace(value_header, std::move(text));
  return row;
}

}  // namespace

std::string MemberText(const jsons::Value& v) {
  std::string text = jsons::DumpValue(v);
  StripQuotes(text);
  return text;
}

Table MemberTable(const jsons::JsonObj& obj, const std::string& name_header, const std::string& value_header) {
  Table table = NewTable({name_header, value_header});
  for (const auto& [key, value] : obj.members()) {
    table.AddRow(MemberRow(name_header, key, value_header, MemberText(value)));
  }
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
    StripQuotes(node.mapped());
    table.AddRow(MemberRow(name_header, std::move(node.key()), value_header, std::move(node.mapped())));
  }
  return table;
}

}  // namespace ob
