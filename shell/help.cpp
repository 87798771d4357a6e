/*
 * Builds help pages as plain strings in which a tab separates a name column from its description,
 * then replaces the tabs with padding. The page functions append headings and lists, FlagText
 * words each flag, and AlignColumns cuts the result into cells for Aligner to measure and write.
 * Lines without a tab, such as headings and blank lines, end a column block, so the command list
 * and the flag list get separate widths.
 */
#include "shell/help.h"

#include "shell/flags.h"
#include "util/ascii.h"

namespace ob {

namespace {

struct Cell {
  // A view into the text given to AlignColumns, which has to outlive the Aligner.
  std::string_view text;
  std::size_t width;  // in characters
};
using Line = std::vector<Cell>;  // the last cell is the text after the last tab

std::size_t CharCount(std::string_view s) {
  std::size_t n = 0;
  // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts as one
  // character and padding is not cut short by accented text.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

struct Aligner {
  std::vector<Line> lines;
  // Widths of the columns enclosing the lines now being formatted, used as a stack: its size is
  // the index of the next column to measure.
  std::vector<std::size_t> widths;
  std::string out;

  void WriteLines(std::size_t from, std::size_t to) {
    for (std::size_t l = from; l < to; ++l) {
      const Line& line = lines[l];
      for (std::size_t j = 0; j < line.size(); ++j) {
        out += line[j].text;
        // The subtraction can't wrap below zero, because Format measured each of these cells when
        // it set the column's width.
        if (j + 1 < line.size() && j < widths.size()) out.append(widths[j] - line[j].width, ' ');
      }
      // No newline follows the very last line. Text that ends in a newline yields a final empty
      // line, so its ending is kept.
      if (l + 1 < lines.size()) out += '\n';
    }
  }

  // Column blocks, column by column, as nested ranges of lines.
  void Format(std::size_t line0, std::size_t line1) {
    std::size_t column = widths.size();
    for (std::size_t t = line0; t < line1; ++t) {
      // A line has a cell in this column only if a tab follows it; the text after the last tab is
      // never measured.
      if (column + 1 >= lines[t].size()) continue;
      // Lines before the block have no cell in this column, so they are written first, with the
      // outer widths only, to keep the output in order.
      WriteLines(line0, t);
      line0 = t;
      std::size_t width = 1;
      for (; t < line1; ++t) {
        if (column + 1 >= lines[t].size()) break;
        width = std::max(width, lines[t][column].width + 2);
      }
      widths.push_back(width);
      // Recurses with this width pushed to split the block by its next column. The pop afterwards
      // lets a later block in the same column get its own width.
      Format(line0, t);
      widths.pop_back();
      line0 = t;
      if (t == line1) return;
    }
    WriteLines(line0, line1);
  }
};

// Takes the value's placeholder from a backquoted word: "read `FILE`" gives "FILE" and the usage
// "read FILE". Without a pair of backquotes the usage is unchanged and the placeholder is "value".
// The result may view `storage`, so the caller must keep that alive.
std::string_view Unquoted(std::string_view usage, std::string& storage, std::string& placeholder) {
  auto a = usage.find('`');
  if (a != std::string_view::npos) {
    auto b = usage.find('`', a + 1);
    if (b != std::string_view::npos) {
      placeholder = std::string(usage.substr(a + 1, b - a - 1));
      storage = std::string(usage.substr(0, a)) + placeholder + std::string(usage.substr(b + 1));
      return storage;
    }
  }
  placeholder = "value";
  return usage;
}

}  // namespace

std::string AlignColumns(std::string_view text) {
  Aligner a;
  std::size_t pos = 0;
  while (true) {
    std::size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    Line line;
    std::size_t p = 0;
    while (true) {
      std::size_t tab = raw.find('\t', p);
      std::string_view cell = raw.substr(p, tab == std::string_view::npos ? std::string_view::npos : tab - p);
      line.push_back(Cell{cell, CharCount(cell)});
      if (tab == std::string_view::npos) break;
      p = tab + 1;
    }
    a.lines.push_back(std::move(line));
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  a.Format(0, a.lines.size());
  return a.out;
}

std::string FlagText(const Flag& f) {
  std::string storage, placeholder;
  std::string_view usage = Unquoted(f.usage, storage, placeholder);
  bool takes_value = f.kind != FlagKind::Bool;
  std::string text;
  auto names = FlagNames(f.name);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += ", ";
    text += names[i].size() == 1 ? "-" : "--";
    text += names[i];
    if (takes_value) text += " " + placeholder;
  }
  text += '\t';
  text += usage;
  // An empty text default is left out, while a number's default is shown even when it is 0.
  if (f.kind == FlagKind::Text && !f.text_default.empty()) text += " (default: \"" + f.text_default + "\")";
  if (f.kind == FlagKind::Int64) text += " (default: " + std::to_string(f.int_default) + ")";
  return text;
}

const Flag& HelpFlag() {
  // Built once on first use, so the returned reference stays valid for the rest of the program.
  static const Flag f{"help, h", "show help", FlagKind::Bool};
  return f;
}

const Flag& VersionFlag() {
  static const Flag f{"version, v", "print the version", FlagKind::Bool};
  return f;
}

Command HelpCommand() {
  return Command{.name = "help",
                 .aliases = {"h"},
                 .usage = "Shows a list of commands or help for one command",
                 .args_usage = "[command]"};
}

namespace {
void AppendCommandList(std::string& page, const std::vector<Command>& commands) {
  for (const Command& c : commands) {
    if (c.hidden) continue;
    page += "     " + c.name;
    for (const auto& a : c.aliases) page += ", " + a;
    page += "\t" + c.usage + "\n";
  }
}

// The tab comes from FlagText. "   --version, -v" has 16 characters, so the column is 18 wide and
// the 13 of "   --help, -h" get 5 spaces.
void AppendFlagList(std::string& page, const std::vector<Flag>& flags) {
  for (const Flag& f : flags) page += "   " + FlagText(f) + "\n";
}

// The application page below its "USAGE:" heading. Its columns line up on
// their own: the NAME section above has no cells.
std::string AppPageFromUsage(const AppInfo& app, const std::vector<Command>& commands) {
  std::string page = "   " + app.name + " [global options] command [command options] [arguments...]\n   \nVERSION:\n   " +
                     app.version + "\n   \nCOMMANDS:\n";
  AppendCommandList(page, commands);
  page += "\nGLOBAL OPTIONS:\n";
  AppendFlagList(page, {HelpFlag(), VersionFlag()});
  page += "   \n";
  return AlignColumns(page);
}
}  // namespace

std::string AppHelpPage(const AppInfo& app, const std::vector<Command>& commands) {
  // The NAME section is joined on after alignment, so it never goes through AlignColumns.
  return "NAME:\n   " + app.name + " - " + app.usage + "\n\nUSAGE:\n" + AppPageFromUsage(app, commands);
}

std::string AppUsageText(const AppInfo& app, const std::vector<Command>& commands) {
  // The page is a temporary; copying the trimmed text into a string within the same expression
  // takes it before the page is destroyed.
  return std::string(TrimSpace(AppPageFromUsage(app, commands)));
}

std::string GroupHelpPage(std::string_view help_name, const Command& group) {
  std::string name(help_name);
  std::string page = "NAME:\n   " + name + " - " + group.usage + "\n\nUSAGE:\n   " + name +
                     " command [command options] [arguments...]\n\nCOMMANDS:\n";
  AppendCommandList(page, group.subcommands);
  page += "\nOPTIONS:\n";
  AppendFlagList(page, {HelpFlag(), VersionFlag()});
  page += "   \n";
  return AlignColumns(page);
}

// With no flags, both the "[command options]" hint and the OPTIONS section disappear. An empty
// `args_usage` falls back to "[arguments...]".
std::string CommandHelpPage(std::string_view help_name, const Command& cmd, const std::vector<Flag>& flags) {
  std::string name(help_name);
  std::string page = "NAME:\n   " + name + " - " + cmd.usage + "\n\nUSAGE:\n   " + name;
  if (!flags.empty()) page += " [command options]";
  page += " " + (cmd.args_usage.empty() ? std::string("[arguments...]") : cmd.args_usage) + "\n";
  if (!flags.empty()) {
    page += "\nOPTIONS:\n";
    AppendFlagList(page, flags);
    page += "   \n";
  }
  return AlignColumns(page);
}

}  // namespace ob
