// Table: cells become text when a row is added; columns widen to their widest
// cell, counted in terminal columns; Print writes the frame, header and rows
// line by line.
#include "util/table.h"

#include <utf8proc.h>

#include <algorithm>
#include <ostream>

#include "util/jsons/walk.h"
#include "util/numbers.h"

namespace ob {

std::size_t DisplayWidth(std::string_view text) {
  // Most cells are ASCII: their width is their length.
  auto high = std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  std::size_t width = static_cast<std::size_t>(high - text.begin());
  // utf8proc's width table follows the Unicode data of its release and does
  // not depend on the process's locale, unlike wcwidth.
  auto at = reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + width;
  auto end = reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + text.size();
  while (at < end) {
    if (*at < 0x80) {
      ++width;
      ++at;
      continue;
    }
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(at, end - at, &cp);
    if (n <= 0) {  // not UTF-8: one column per byte, as terminals show a replacement each
      ++width;
      ++at;
      continue;
    }
    width += static_cast<std::size_t>(utf8proc_charwidth(cp));
    at += n;
  }
  return width;
}

Table NewTable(std::vector<std::string> fields) {
  Table t;
  std::map<std::string_view, std::size_t> seen;
  for (const auto& f : fields) {
    auto [it, added] = seen.emplace(f, t.widths_.size());
    if (added) t.widths_.push_back(DisplayWidth(f) + 2);
    t.slot_.push_back(it->second);
  }
  t.fields_ = std::move(fields);
  return t;
}

void Table::AddRow(TableRow row) {
  if (fields_.empty()) return;
  std::vector<std::string> cells(widths_.size());
  std::vector<bool> filled(widths_.size());
  for (std::size_t c = 0; c < fields_.size(); ++c) {
    // Columns of the same name read their value once: it is moved out.
    if (filled[slot_[c]]) continue;
    filled[slot_[c]] = true;
    auto it = row.find(fields_[c]);
    if (it == row.end() || it->second.IsNull()) continue;
    cells[slot_[c]] = it->second.IsString() ? it->second.TakeString() : DefaultText(it->second);
  }
  AddCells(cells);
}

void Table::AddRow(std::vector<std::string>& cells) {
  if (fields_.empty()) return;
  if (widths_.size() == fields_.size()) {
    cells.resize(fields_.size());
    AddCells(cells);
    return;
  }
  // Columns of the same name share one cell: the first one's text.
  std::vector<std::string> shared(widths_.size());
  std::vector<bool> filled(widths_.size());
  for (std::size_t c = 0; c < fields_.size() && c < cells.size(); ++c) {
    if (filled[slot_[c]]) continue;
    filled[slot_[c]] = true;
    shared[slot_[c]] = std::move(cells[c]);
  }
  for (std::string& cell : cells) cell.clear();
  AddCells(shared);
}

void Table::AddCells(std::vector<std::string>& cells) {
  std::size_t size = 0;
  for (const auto& cell : cells) size += cell.size() < kOwnText ? cell.size() : 0;
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
    blocks_.emplace_back().reserve(std::max(size, kBlock));
  }
  std::string& text = blocks_.back();
  const std::size_t start = text.size();
  rows_.push_back(static_cast<std::uint64_t>(blocks_.size() - 1) << 32 | start);
  for (std::size_t s = 0; s < cells.size(); ++s) {
    widths_[s] = std::max(widths_[s], DisplayWidth(cells[s]) + 2);
    if (cells[s].size() < kOwnText) {
      text += cells[s];
      cells[s].clear();
    } else {
      own_.emplace(ends_.size(), std::move(cells[s]));
      cells[s] = std::string();
    }
    ends_.push_back(text.size() - start);
  }
}

std::string_view Table::cell(std::size_t row, std::size_t column) const {
  std::size_t i = row * widths_.size() + slot_[column];
  if (!own_.empty()) {
    if (auto it = own_.find(i); it != own_.end()) return it->second;
  }
  std::size_t begin = slot_[column] == 0 ? 0 : ends_[i - 1];
  const std::string& block = blocks_[rows_[row] >> 32];
  return std::string_view(block).substr((rows_[row] & 0xffffffffu) + begin, ends_[i] - begin);
}

// Writes the table's lines through one small buffer: a line of ordinary
// cells leaves in one write, while a very long cell or its padding goes out
// in parts, so that no line is ever held whole.
class Table::LineWriter {
 public:
  explicit LineWriter(std::ostream& out) : out_(out) {}

  void Text(std::string_view text) {
    if (text.size() >= kPart) {
      Flush();
      out_.write(text.data(), static_cast<std::streamsize>(text.size()));
      return;
    }
    buf_ += text;
    if (buf_.size() >= kPart) Flush();
  }
  void Repeat(std::size_t n, char c) {
    while (n > 0) {
      const std::size_t part = std::min(n, kPart);
      buf_.append(part, c);
      n -= part;
      if (buf_.size() >= kPart) Flush();
    }
  }
  // One cell: a space, the text, and spaces up to the column's width.
  void Cell(std::string_view text, std::size_t width) {
    const std::size_t shown = DisplayWidth(text);
    Text(" ");
    Text(text);
    Repeat(width > shown + 1 ? width - shown - 1 : 0, ' ');
    Text("|");
  }
  void EndLine() {
    buf_ += '\n';
    Flush();
  }

 private:
  static constexpr std::size_t kPart = 64 << 10;
  void Flush() {
    out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }
  std::ostream& out_;
  std::string buf_;
};

void Table::printDash(LineWriter& out) const {
  out.Text("+");
  for (std::size_t s : slot_) {
    out.Repeat(widths_[s], '-');
    out.Text("+");
  }
  out.EndLine();
}

void Table::printField(LineWriter& out) const {
  out.Text("|");
  for (std::size_t c = 0; c < fields_.size(); ++c) out.Cell(fields_[c], widths_[slot_[c]]);
  out.EndLine();
}

void Table::printRow(LineWriter& out, std::size_t r) const {
  out.Text("|");
  for (std::size_t c = 0; c < fields_.size(); ++c) out.Cell(cell(r, c), widths_[slot_[c]]);
  out.EndLine();
}

void Table::Print(std::ostream& out) const {
  LineWriter lines(out);
  printDash(lines);
  printField(lines);
  printDash(lines);
  for (std::size_t r = 0; r < rows_.size(); ++r) printRow(lines, r);
  printDash(lines);
}

namespace {

// The table's text of each thing the walk meets: lists as "[a b]", objects
// as "map[k:v]", texts as they are, a container met again inside itself as
// "<cycle>".
struct CellText {
  std::string& out;

  bool Scalar(const jsons::Value& v) {
    if (v.IsNull()) {
      out += "<nil>";
    } else if (v.IsBool()) {
      out += v.AsBool() ? "true" : "false";
    } else if (v.IsWhole()) {
      out += FormatWhole(v.AsWhole());
    } else if (v.IsFloat()) {
      out += FormatFloat(v.AsNumber());
    } else {
      out += v.AsString();
    }
    return true;
  }
  bool Open(bool list, bool, std::size_t) {
    out += list ? "[" : "map[";
    return true;
  }
  void Element(bool first, std::size_t) {
    if (!first) out += ' ';
  }
  void Key(const std::string& key) {
    out += key;
    out += ':';
  }
  void Close(bool, bool, std::size_t) { out += ']'; }
  bool Cycle() {
    out += "<cycle>";
    return true;
  }
};

}  // namespace

std::string DefaultText(const jsons::Value& root) {
  std::string out;
  CellText text{out};
  (void)jsons::Walk(root, text);
  return out;
}

}  // namespace ob
