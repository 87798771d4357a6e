// The plugin's entry: start-up (command tree, locale), the host's three
// invocation forms, metadata and Run.
#pragma once

#include <string>
#include <vector>

#include "shell/parser.h"

namespace ob {

namespace host {
class Connection;
struct PluginMetadata;
}  // namespace host

// Start-up: binds T to "en_US", assembles the command tree from the
// environment (OB_ADMIN_TOKEN, OB_API_VERSION), then binds the chosen locale.
App& MainApp();

// The plugin object: the host connection and the arguments of this run.
class WendrelCmd {
 public:
  host::PluginMetadata GetMetadata();
  // Processes a command line; returns the process's exit status.
  int Run(host::Connection& conn, const std::vector<std::string>& args);

 private:
  host::Connection* conn_ = nullptr;
  std::vector<std::string> args_;
};

// The application help page's text from "USAGE:" on, trimmed: the usage
// text of the plugin's metadata.
std::string Usage();

// The executable's main.
int PluginMain(int argc, char** argv);

}  // namespace ob
