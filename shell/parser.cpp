#include "shell/parser.h"

#include <ostream>

#include "shell/flags.h"

namespace ob {

namespace {

// A bad flag fails like any bad input, so that a script with a mistyped
// flag stops instead of carrying on as if the command had run.
constexpr int kUsageError = 1;
constexpr int kUnknownCommand = 3;

const Command* FindCommand(const std::vector<Command>& cmds, std::string_view word) {
  for (const Command& c : cmds) {
    if (c.name == word) return &c;
    for (const auto& a : c.aliases)
      if (a == word) return &c;
  }
  return nullptr;
}

int NoHelpTopic(const App& app, std::string_view word) {
  *app.io.err << "No help topic for '" << word << "'\n";
  return kUnknownCommand;
}

int PrintFailure(const App& app, const Failure& f) {
  if (!f.Text().empty()) *app.io.err << f.Text() << '\n';
  return f.exit_status;
}

std::vector<Flag> WithHelp(const std::vector<Flag>& flags) {
  std::vector<Flag> all = flags;
  all.push_back(HelpFlag());
  return all;
}

std::vector<Command> WithHelpCommand(const std::vector<Command>& cmds) {
  std::vector<Command> all = cmds;
  all.push_back(HelpCommand());
  return all;
}

int RunWords(App& app, const std::vector<std::string>& words);

// A command that is not a group: flags, then help or the handler.
int RunLeaf(App& app, const std::string& help_name, const Command& cmd, const std::vector<std::string>& words,
            const std::vector<Command>* siblings) {
  Context ctx{.io = app.io, .session = app.session};
  FillDefaults(cmd.flags, ctx);
  std::vector<Flag> flags = WithHelp(cmd.flags);
  if (auto parsed = ParseFlags(flags, ReorderCommandWords(words), ctx); !parsed) {
    *app.io.out << "Incorrect Usage.\n\n" << CommandHelpPage(help_name, cmd, cmd.flags);
    return kUsageError;
  }
  if (ctx.Bool("help")) {
    *app.io.out << CommandHelpPage(help_name, cmd, flags);
    return 0;
  }
  ctx.flags.erase("help");
  if (cmd.name == "help" && siblings) {
    // The help command of a group (or of the application before Run gives
    // it its own behaviour): the named command's page, or the list.
    if (ctx.args.empty()) return -1;  // caller shows its page
    const Command* target = FindCommand(*siblings, ctx.args.front());
    if (!target) return NoHelpTopic(app, ctx.args.front());
    std::string base = help_name.substr(0, help_name.rfind(' '));
    std::string target_name = base + " " + target->name;
    if (target->subcommands.empty())
      *app.io.out << CommandHelpPage(target_name, *target, WithHelp(target->flags));
    else
      *app.io.out << GroupHelpPage(target_name, *target);
    return 0;
  }
  if (!cmd.handler) return 0;
  if (auto r = cmd.handler(ctx); !r) return PrintFailure(app, r.error());
  return 0;
}

int RunGroup(App& app, const std::string& help_name, const Command& group, const std::vector<std::string>& words) {
  std::vector<Command> actions = WithHelpCommand(group.subcommands);
  Command shown = group;
  shown.subcommands = actions;
  Context ctx{.io = app.io};
  FillDefaults({HelpFlag(), VersionFlag()}, ctx);
  if (auto parsed = ParseFlags({HelpFlag(), VersionFlag()}, words, ctx); !parsed) {
    *app.io.out << "Incorrect Usage.\n\n" << GroupHelpPage(help_name, shown);
    return kUsageError;
  }
  if (ctx.Bool("help") || ctx.args.empty()) {
    *app.io.out << GroupHelpPage(help_name, shown);
    return 0;
  }
  const Command* action = FindCommand(actions, ctx.args.front());
  if (!action) return NoHelpTopic(app, ctx.args.front());
  std::vector<std::string> rest(ctx.args.begin() + 1, ctx.args.end());
  std::string action_name = help_name + " " + action->name;
  if (!action->subcommands.empty()) return RunGroup(app, action_name, *action, rest);
  int status = RunLeaf(app, action_name, *action, rest, &actions);
  if (status == -1) {
    *app.io.out << GroupHelpPage(help_name, shown);
    return 0;
  }
  return status;
}

// The application's own help command once Run has given it its behaviour:
// "help" alone shows the application page; "help W R..." shows what
// "W --help R..." shows.
int RunTopHelp(App& app, const std::vector<std::string>& args) {
  if (args.empty() || args.front() == "help") return RunWords(app, {"--help"});
  std::vector<std::string> words{args.front(), "--help"};
  words.insert(words.end(), args.begin() + 1, args.end());
  return RunWords(app, words);
}

int RunWords(App& app, const std::vector<std::string>& words) {
  std::vector<Command> commands = WithHelpCommand(app.commands);
  Context ctx{.io = app.io};
  FillDefaults({HelpFlag(), VersionFlag()}, ctx);
  if (auto parsed = ParseFlags({HelpFlag(), VersionFlag()}, words, ctx); !parsed) {
    *app.io.out << "Incorrect Usage.\n\n" << AppHelpPage(app.info, commands);
    return kUsageError;
  }
  if (ctx.Bool("help")) {
    *app.io.out << AppHelpPage(app.info, commands);
    return 0;
  }
  if (ctx.Bool("version")) {
    *app.io.out << app.info.name << " version " << app.info.version << "\n";
    return 0;
  }
  if (ctx.args.empty()) {
    *app.io.out << AppHelpPage(app.info, commands);
    return 0;
  }
  const Command* cmd = FindCommand(commands, ctx.args.front());
  if (!cmd) return NoHelpTopic(app, ctx.args.front());
  std::vector<std::string> rest(ctx.args.begin() + 1, ctx.args.end());
  std::string help_name = app.info.name + " " + cmd->name;
  if (!cmd->subcommands.empty()) return RunGroup(app, help_name, *cmd, rest);
  if (cmd->name == "help" && app.help_reruns) {
    // Parse the help command's own flags first (it has only the help flag).
    Context hctx{.io = app.io};
    if (auto parsed = ParseFlags({HelpFlag()}, ReorderCommandWords(rest), hctx); !parsed || hctx.Bool("help")) {
      if (!parsed) *app.io.out << "Incorrect Usage.\n\n";
      *app.io.out << CommandHelpPage(help_name, *cmd, parsed ? WithHelp(cmd->flags) : cmd->flags);
      return parsed ? 0 : kUsageError;
    }
    return RunTopHelp(app, hctx.args);
  }
  int status = RunLeaf(app, help_name, *cmd, rest, &commands);
  if (status == -1) {
    *app.io.out << AppHelpPage(app.info, commands);
    return 0;
  }
  return status;
}

}  // namespace

int Parse(App& app, const std::vector<std::string>& argv) {
  std::vector<std::string> words(argv.empty() ? argv.begin() : argv.begin() + 1, argv.end());
  return RunWords(app, words);
}

}  // namespace ob
