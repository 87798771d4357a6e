// The command-line parser: finds the command the words name, parses its
// flags, shows help, runs the handler, and reports a failure (shell/report.h).
// Nothing here ends the process: Parse returns the exit status.
#pragma once

#include <string>
#include <vector>

#include "commands/command.h"
#include "shell/help.h"

namespace ob {

struct App {
  AppInfo info;
  std::vector<Command> commands;  // the chosen set; the help command is added by Parse
  Streams io;
  Session session;  // handed to every handler
  // The ways out handed to every handler (Run sets the plugin's own); a
  // handler never runs without all three.
  SendFunction send;
  platform::Files* files = nullptr;
  LocalTimeText local_time = nullptr;
  // The output mode handed to every handler, or the failure of an OB_OUTPUT
  // the plugin does not know, which stops every handler before it starts.
  std::expected<OutputFormat, Failure> output = OutputFormat::kTable;
  // When true, the top-level help command re-runs the parser on
  // "ob W --help R..." (Run sets it; the metadata rendering does not need it).
  bool help_reruns = false;
};

// Runs the parser on `argv` (program name first). Returns the exit status:
// 0 for success, help and version; otherwise the status Report gives the
// failure: 1 for a usage error (a flag that is unknown, lacks its value or
// cannot be read) and for a failed handler, 3 for an unknown command.
int Parse(App& app, const std::vector<std::string>& argv);

}  // namespace ob
