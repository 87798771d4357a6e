// The member table of the session commands.
#include "commands/member_table.h"

namespace ob {

std::string MemberText(const jsons::Value& v) {
  std::string text = jsons::DumpValue(v);
  auto first = text.find_first_not_of('"');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of('"') - first + 1);
}

Table MemberTable(const jsons::JsonObj& obj, const std::string& name_header, const std::string& value_header) {
  Table table = NewTable({name_header, value_header});
  for (const auto& [key, value] : obj.members())
    table.AddRow({{name_header, key}, {value_header, MemberText(value)}});
  return table;
}

}  // namespace ob
