// Help pages of the application, a group and a command, and the column
// aligner they are laid out with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"

namespace ob {

// Lays out tab-separated cells: within a block of consecutive lines that
// have a cell in a column, each cell is padded with spaces to the widest
// cell's width (in characters) plus 2; text after the last tab is not padded.
std::string AlignColumns(std::string_view text);

// "--file FILE, -f FILE\tusage (default: ...)"
std::string FlagText(const Flag& f);

struct AppInfo {
  std::string name;     // "cf ob"
  std::string usage;    // one line
  std::string version;  // "3.1.0"
};

// The parser's own flags and help command.
const Flag& HelpFlag();
const Flag& VersionFlag();
Command HelpCommand();

std::string AppHelpPage(const AppInfo& app, const std::vector<Command>& commands);
// The application page from its usage line on, without the surrounding
// blank space: the usage text of the metadata sent to the host.
std::string AppUsageText(const AppInfo& app, const std::vector<Command>& commands);
std::string GroupHelpPage(std::string_view help_name, const Command& group);
// `flags` are the flags to list (the command's own, plus the help flag when
// the page is asked for).
std::string CommandHelpPage(std::string_view help_name, const Command& cmd, const std::vector<Flag>& flags);

}  // namespace ob
