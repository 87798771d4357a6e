#include "shell/ob_cli.h"

#include <iostream>

#include "build_settings.h"
#include "commands/json_output.h"
#include "commands/registry.h"
#include "i18n/i18n.h"
#include "platform/env.h"
#include "platform/files.h"
#include "shell/host/host.h"
#include "shell/login.h"
#include "shell/report.h"
#include "shell/sender.h"
#include "util/standard_output.h"
#include "util/terminal.h"
#include "util/timefmt.h"

namespace ob {

namespace {

// The environment as the process started with it, read once: everything
// else takes its values from here.
const platform::Environment& StartEnvironment() {
  static const platform::Environment env = platform::ReadEnvironment();
  return env;
}

void AssembleTree(App& app, const platform::Environment& env) {
  app.info = AppInfo{"cf ob", T("Corvane Orbalog Management"), std::string(build::kVersion)};
  const bool administrator = !env.admin_token.empty() && env.admin_token == build::kAdminToken;
  std::vector<Command> v2, v3;
  for (const Registration& row : Registrations()) {
    if (row.administrator_only && !administrator) continue;
    std::vector<Command>& set = row.set == CommandSet::V2 ? v2 : v3;
    for (Command& c : row.commands()) set.push_back(std::move(c));
  }
  std::string_view v = env.api_version;
  if (v.empty()) {
    platform::SetEnv("OB_API_VERSION", "v3");
    v = "v3";
  }
  app.commands = (v == "v3" || v == "3") ? std::move(v3) : std::move(v2);
}

}  // namespace

App& MainApp() {
  static App app = [] {
    App a;
    a.io = Streams{&std::cout, &std::cerr, &std::cin, StderrIsTerminal()};
    const platform::Environment& env = StartEnvironment();
    i18n::Bind("en_US");
    AssembleTree(a, env);
    i18n::Bind(i18n::getSupportedLocale(env.lang));
    return a;
  }();
  return app;
}

std::string Usage() {
  const App& app = MainApp();
  // The page lists the parser's help command too.
  std::vector<Command> commands = app.commands;
  commands.push_back(HelpCommand());
  return AppUsageText(app.info, commands);
}

host::PluginMetadata WendrelCmd::GetMetadata() {
  host::PluginMetadata m;
  m.Name = "Corvane-Orbalog";
  m.Version = host::VersionType{build::kVersionMajor, build::kVersionMinor, build::kVersionPatch};
  m.MinCliVersion = host::VersionType{0, 0, 0};
  host::PluginCommand cmd;
  cmd.Name = "ob";
  cmd.HelpText = "Corvane Orbalog plug-in.";
  cmd.Usage = Usage();
  m.Commands.push_back(std::move(cmd));
  return m;
}

int WendrelCmd::Run(host::Connection& conn, const std::vector<std::string>& args) {
  conn_ = &conn;
  args_ = args;
  App& app = MainApp();
  if (!args_.empty() && args_.front() == "CLI-MESSAGE-UNINSTALL") {
    *app.io.out << T("Thanks for using Corvane-Orbalog plugin!") << "\n";
    return 0;
  }
  auto session = checkLogin(*conn_);
  if (!session) return Report(app.io, Failure{FailureKind::kHost, session.error()});
  app.session = std::move(*session);
  const platform::Environment& env = StartEnvironment();
  // The handlers take these from their context.
  app.session.service_name = env.service_name;
  app.output = ChooseOutput(env.output);
  app.send = ServiceSender(env, app.io, app.session, platform::SystemFiles());
  app.files = &platform::SystemFiles();
  app.local_time = FormatLocalTime;
  app.help_reruns = true;
  return Parse(app, args_);
}

namespace {

int RunPlugin(int argc, char** argv) {
  const Streams io{&std::cout, &std::cerr, &std::cin};
  if (argc < 3) {
    return Report(io, Failure{FailureKind::kUsage,
                              "This is a plugin for the Cloud Foundry command-line interface (cf).\n"
                              "Install it with: cf install-plugin <path to this file>\n"
                              "Then run: cf ob help\n"});
  }
  (void)MainApp();
  host::Connection conn(argv[1]);
  if (auto ping = conn.Ping(); !ping) return Report(io, Failure{FailureKind::kHost, ping.error()});
  WendrelCmd plugin;
  std::string first = argv[2];
  if (first == "SendMetadata") {
    auto accepted = conn.SetPluginMetadata(plugin.GetMetadata());
    if (!accepted) return Report(io, Failure{FailureKind::kHost, accepted.error()});
    // The host says no more than that it refused them.
    return *accepted ? 0 : Report(io, Failure{FailureKind::kHost, {}});
  }
  // The host's library reads the minimum host version from the metadata on
  // every run; with no minimum set nothing more happens, so the metadata
  // (its usage text is a whole help page) is made only for SendMetadata.
  std::vector<std::string> args(argv + 2, argv + argc);
  return plugin.Run(conn, args);
}

}  // namespace

int PluginMain(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  UseStandardOutputBuffer(std::cout);
  int status = RunPlugin(argc, argv);
  // Checked here once, whatever wrote it: output that did not reach standard
  // output (a full disk, a closed descriptor) makes the run a failure. A
  // command's own failure status stands.
  if (auto finished = FinishStandardOutput(std::cout); !finished) {
    const int lost = Report(Streams{&std::cout, &std::cerr, &std::cin}, finished.error());
    if (status == 0) status = lost;
  }
  std::cerr.flush();
  return status;
}

}  // namespace ob
