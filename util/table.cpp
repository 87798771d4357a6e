// Table: cells become text when a row is added; columns widen to their widest
// cell, counted in bytes; Print writes the frame, header and rows at once.
#include "util/table.h"

#include <unordered_set>

#include "util/numbers.h"

namespace ob {

Table NewTable(std::vector<std::string> fields) {
  Table t;
  for (const auto& f : fields) t.fieldSizes[f] = f.size() + 2;
  t.Fields = std::move(fields);
  return t;
}

void Table::AddRow(const TableRow& row) {
  if (Fields.empty()) return;
  Cells cells;
  for (const auto& f : Fields) {
    auto it = row.find(f);
    bool none = it == row.end() || it->second.IsNull();
    cells[f] = none ? std::string() : DefaultText(it->second);
  }
  calculateSizes(cells);
  Rows.push_back(std::move(cells));
}

void Table::calculateSizes(const Cells& cells) {
  for (const auto& [field, text] : cells) {
    std::size_t& w = fieldSizes[field];
    if (text.size() + 2 > w) w = text.size() + 2;
  }
}

std::size_t Table::width(const std::string& field) const {
  auto it = fieldSizes.find(field);
  return it == fieldSizes.end() ? field.size() + 2 : it->second;
}

void Table::printDash(std::ostream& out) const {
  std::string line = "+";
  for (const auto& f : Fields) {
    line.append(width(f), '-');
    line += '+';
  }
  out << line << '\n';
}

namespace {

// One cell: a space, the text, and spaces up to the column's width.
void AppendCell(std::string& line, const std::string& text, std::size_t width) {
  line += ' ';
  line += text;
  line.append(width > text.size() + 1 ? width - text.size() - 1 : 0, ' ');
  line += '|';
}

}  // namespace

void Table::printField(std::ostream& out) const {
  std::string line = "|";
  for (const auto& f : Fields) AppendCell(line, f, width(f));
  out << line << '\n';
}

void Table::printRow(std::ostream& out, const Cells& cells) const {
  static const std::string kNone;
  std::string line = "|";
  for (const auto& f : Fields) {
    auto it = cells.find(f);
    AppendCell(line, it == cells.end() ? kNone : it->second, width(f));
  }
  out << line << '\n';
}

void Table::Print(std::ostream& out) const {
  printDash(out);
  printField(out);
  printDash(out);
  for (const auto& r : Rows) printRow(out, r);
  printDash(out);
}

std::string DefaultText(const jsons::Value& root) {
  // Iterative, like the JSON writer: nested lists and objects of any depth
  // are written without recursion; a container met again inside itself is
  // written as "<cycle>".
  struct Frame {
    const jsons::List* list = nullptr;
    const jsons::Members* members = nullptr;
    std::size_t index = 0;
    jsons::Members::const_iterator it;
    bool first = true;
  };
  std::vector<Frame> stack;
  std::unordered_set<const void*> open;
  std::string out;
  auto start = [&](const jsons::Value& v) {
    if (v.IsNull()) {
      out += "<nil>";
    } else if (v.IsBool()) {
      out += v.AsBool() ? "true" : "false";
    } else if (v.IsWhole()) {
      out += FormatWhole(v.AsWhole());
    } else if (v.IsFloat()) {
      out += FormatFloat(v.AsNumber());
    } else if (v.IsString()) {
      out += v.AsString();
    } else if (const jsons::List* l = v.ListPtr(); v.IsList()) {
      if (l && !open.insert(l).second) {
        out += "<cycle>";
        return;
      }
      out += '[';
      stack.push_back(Frame{.list = l});
    } else {
      const jsons::Members* m = v.MembersPtr();
      if (m && !open.insert(m).second) {
        out += "<cycle>";
        return;
      }
      out += "map[";
      stack.push_back(Frame{.members = m, .it = m ? m->begin() : jsons::Members::const_iterator()});
    }
  };
  start(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    bool more = f.list ? f.index < f.list->size() : (f.members && f.it != f.members->end());
    if (!more) {
      open.erase(f.list ? static_cast<const void*>(f.list) : f.members);
      stack.pop_back();
      out += ']';
      continue;
    }
    if (!f.first) out += ' ';
    f.first = false;
    const jsons::Value* child;
    if (f.list) {
      child = &(*f.list)[f.index++];
    } else {
      out += f.it->first;
      out += ':';
      child = &(f.it++)->second;
    }
    start(*child);
  }
  return out;
}

}  // namespace ob
