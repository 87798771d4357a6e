#include "shell/parser.h"

#include <functional>
#include <ostream>

#include "shell/flags.h"
#include "shell/report.h"

namespace ob {

namespace {

const Command* FindCommand(const std::vector<Command>& cmds, std::string_view word) {
  for (const Command& c : cmds) {
    if (c.name == word) return &c;
    for (const auto& a : c.aliases)
      if (a == word) return &c;
  }
  return nullptr;
}

Result NoHelpTopic(std::string_view word) {
  return std::unexpected(Failure{FailureKind::kNoTopic, "No help topic for '" + std::string(word) + "'"});
}

// Words or flags that cannot be read: the page of what was asked for follows.
Result IncorrectUsage(std::string page) {
  return std::unexpected(Failure{FailureKind::kUsage, "Incorrect Usage.\n\n" + std::move(page)});
}

// Help and version: a page on standard output.
Result Show(const App& app, const std::string& page) {
  *app.io.out << page;
  return {};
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

Result RunWords(App& app, const std::vector<std::string>& words);

// A command that is not a group: flags, then help or the handler. The help
// command among `siblings` shows the named sibling's page, or `list_page`
// when no name follows.
Result RunLeaf(App& app, const std::string& help_name, const Command& cmd, const std::vector<std::string>& words,
               const std::vector<Command>& siblings, const std::function<std::string()>& list_page) {
  Context ctx{.io = app.io, .session = app.session, .send = app.send, .files = app.files, .local_time = app.local_time};
  FillDefaults(cmd.flags, ctx);
  std::vector<Flag> flags = WithHelp(cmd.flags);
  if (auto parsed = ParseFlags(flags, ReorderCommandWords(words), ctx); !parsed) {
    return IncorrectUsage(CommandHelpPage(help_name, cmd, cmd.flags));
  }
  if (ctx.Bool("help")) return Show(app, CommandHelpPage(help_name, cmd, flags));
  ctx.flags.erase("help");
  if (cmd.name == "help") {
    // The help command of a group (or of the application before Run gives
    // it its own behaviour): the named command's page, or the list.
    if (ctx.args.empty()) return Show(app, list_page());
    const Command* target = FindCommand(siblings, ctx.args.front());
    if (!target) return NoHelpTopic(ctx.args.front());
    std::string base = help_name.substr(0, help_name.rfind(' '));
    std::string target_name = base + " " + target->name;
    if (target->subcommands.empty()) return Show(app, CommandHelpPage(target_name, *target, WithHelp(target->flags)));
    return Show(app, GroupHelpPage(target_name, *target));
  }
  if (!cmd.handler) return {};
  if (!ctx.send || !ctx.files || !ctx.local_time) {
    return std::unexpected(Failure{FailureKind::kInternal, "cf ob: the command was started without its way to the "
                                                           "service, the files or the clock."});
  }
  if (!app.output) return std::unexpected(app.output.error());
  ctx.output = *app.output;
  return cmd.handler(ctx);
}

Result RunGroup(App& app, const std::string& help_name, const Command& group, const std::vector<std::string>& words) {
  std::vector<Command> actions = WithHelpCommand(group.subcommands);
  Command shown = group;
  shown.subcommands = actions;
  Context ctx{.io = app.io};
  FillDefaults({HelpFlag(), VersionFlag()}, ctx);
  if (auto parsed = ParseFlags({HelpFlag(), VersionFlag()}, words, ctx); !parsed) {
    return IncorrectUsage(GroupHelpPage(help_name, shown));
  }
  if (ctx.Bool("help") || ctx.args.empty()) return Show(app, GroupHelpPage(help_name, shown));
  const Command* action = FindCommand(actions, ctx.args.front());
  if (!action) return NoHelpTopic(ctx.args.front());
  std::vector<std::string> rest(ctx.args.begin() + 1, ctx.args.end());
  std::string action_name = help_name + " " + action->name;
  if (!action->subcommands.empty()) return RunGroup(app, action_name, *action, rest);
  return RunLeaf(app, action_name, *action, rest, actions, [&] { return GroupHelpPage(help_name, shown); });
}

// The application's own help command once Run has given it its behaviour:
// "help" alone shows the application page; "help W R..." shows what
// "W --help R..." shows.
Result RunTopHelp(App& app, const std::vector<std::string>& args) {
  if (args.empty() || args.front() == "help") return RunWords(app, {"--help"});
  std::vector<std::string> words{args.front(), "--help"};
  words.insert(words.end(), args.begin() + 1, args.end());
  return RunWords(app, words);
}

Result RunWords(App& app, const std::vector<std::string>& words) {
  std::vector<Command> commands = WithHelpCommand(app.commands);
  Context ctx{.io = app.io};
  FillDefaults({HelpFlag(), VersionFlag()}, ctx);
  if (auto parsed = ParseFlags({HelpFlag(), VersionFlag()}, words, ctx); !parsed) {
    return IncorrectUsage(AppHelpPage(app.info, commands));
  }
  if (ctx.Bool("help")) return Show(app, AppHelpPage(app.info, commands));
  if (ctx.Bool("version")) return Show(app, app.info.name + " version " + app.info.version + "\n");
  if (ctx.args.empty()) return Show(app, AppHelpPage(app.info, commands));
  const Command* cmd = FindCommand(commands, ctx.args.front());
  if (!cmd) return NoHelpTopic(ctx.args.front());
  std::vector<std::string> rest(ctx.args.begin() + 1, ctx.args.end());
  std::string help_name = app.info.name + " " + cmd->name;
  if (!cmd->subcommands.empty()) return RunGroup(app, help_name, *cmd, rest);
  if (cmd->name == "help" && app.help_reruns) {
    // Parse the help command's own flags first (it has only the help flag).
    Context hctx{.io = app.io};
    auto parsed = ParseFlags({HelpFlag()}, ReorderCommandWords(rest), hctx);
    if (!parsed) return IncorrectUsage(CommandHelpPage(help_name, *cmd, cmd->flags));
    if (hctx.Bool("help")) return Show(app, CommandHelpPage(help_name, *cmd, WithHelp(cmd->flags)));
    return RunTopHelp(app, hctx.args);
  }
  return RunLeaf(app, help_name, *cmd, rest, commands, [&] { return AppHelpPage(app.info, commands); });
}

}  // namespace

int Parse(App& app, const std::vector<std::string>& argv) {
  std::vector<std::string> words(argv.empty() ? argv.begin() : argv.begin() + 1, argv.end());
  return Report(app.io, RunWords(app, words));
}

}  // namespace ob
