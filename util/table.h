// Table: a boxed console table with fixed columns, widths in terminal columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "util/jsons/jsons.h"

namespace ob {

// A row to add: column name -> value (missing or null gives an empty cell).
using TableRow = std::map<std::string, jsons::Value, std::less<>>;

class Table {
 public:
  // The column names in display order, fixed at creation.
  const std::vector<std::string>& Fields() const { return fields_; }

  // Texts are moved out of the row, never copied: pass a row that is done
  // with (std::move). A row written as a list of pairs in the call has its
  // texts copied into it once, which matters only for long ones.
  void AddRow(TableRow row);
  // A row given as one text per column, in the order of Fields() (of columns
  // sharing a name, the first one's text is taken). The texts are taken out:
  // `cells` stays with as many empty texts, to be filled again, so that a
  // long list adds its rows without a map or a vector per row.
  void AddRow(std::vector<std::string>& cells);
  void Print(std::ostream& out) const;  // the whole table, each line ending in '\n'

 private:
  class LineWriter;
  friend Table NewTable(std::vector<std::string> fields);
  std::string_view cell(std::size_t row, std::size_t column) const;
  void AddCells(std::vector<std::string>& cells);  // one text per cell (widths_.size())
  void printDash(LineWriter& out) const;                // separator line
  void printField(LineWriter& out) const;               // header line
  void printRow(LineWriter& out, std::size_t r) const;  // data line

  // Rows are kept compact, as a long answer gives many of them: each row is
  // one text, its cells one after another, and `ends_` holds where each cell
  // ends in it. The texts lie one after another in blocks of kBlock bytes
  // (a longer row in a block of its own), never moved once written; `rows_`
  // holds where each begins, its block << 32 | its offset there. Columns of the same name share one cell per row and one
  // width: `slot_` maps each column to its cell, `widths_` is per cell.
  // A cell of kOwnText bytes or more keeps its own text in `own_` (by its
  // index in `ends_`) and takes no room in its row's: moved in rather than
  // copied, the longest texts are never held twice.
  static constexpr std::size_t kOwnText = 64 << 10;
  static constexpr std::size_t kBlock = 1 << 20;
  std::vector<std::string> fields_;
  std::vector<std::size_t> slot_;
  std::vector<std::size_t> widths_;  // terminal columns, margins included
  std::vector<std::string> blocks_;
  std::vector<std::uint64_t> rows_;
  std::vector<std::size_t> ends_;    // widths_.size() per row
  std::map<std::size_t, std::string> own_;
};

Table NewTable(std::vector<std::string> fields);

// The columns `text` takes on a terminal: East Asian wide and fullwidth
// characters two, combining marks and zero-width characters none, other
// characters one, and one per byte of anything that is not UTF-8. ASCII
// counts one per byte, control characters included.
std::size_t DisplayWidth(std::string_view text);

// The table's default text form of a value (also used for "map[...]" cells).
std::string DefaultText(const jsons::Value& v);

}  // namespace ob
