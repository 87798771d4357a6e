// Table: a boxed console table with fixed columns, widths in bytes.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "util/jsons/jsons.h"

namespace ob {

// A row to add: column name -> value (missing or null gives an empty cell).
using TableRow = std::map<std::string, jsons::Value, std::less<>>;

class Table {
 public:
  std::vector<std::string> Fields;
  std::vector<std::map<std::string, std::string>> Rows;

  void AddRow(const TableRow& row);
  void Print(std::ostream& out) const;

 private:
  friend Table NewTable(std::vector<std::string> fields);
  std::map<std::string, std::size_t> fieldSizes;
};

Table NewTable(std::vector<std::string> fields);

// The table's default text form of a value (also used for "map[...]" cells).
std::string DefaultText(const jsons::Value& v);

}  // namespace ob
