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
  void Print(std::ostream& out) const;  // the whole table, each line ending in '\n'

 private:
  friend Table NewTable(std::vector<std::string> fields);
  using Cells = std::map<std::string, std::string>;
  void calculateSizes(const Cells& cells);
  void printDash(std::ostream& out) const;                     // separator line
  void printField(std::ostream& out) const;                    // header line
  void printRow(std::ostream& out, const Cells& cells) const;  // data line
  std::size_t width(const std::string& field) const;
  std::map<std::string, std::size_t> fieldSizes;  // bytes, margins included
};

Table NewTable(std::vector<std::string> fields);

// The table's default text form of a value (also used for "map[...]" cells).
std::string DefaultText(const jsons::Value& v);

}  // namespace ob
