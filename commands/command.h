// Command records: what a registration function supplies for one command,
// and the parse context a handler reads its flags and arguments from.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/request.h"
#include "commands/failure.h"
#include "platform/file_system.h"

namespace ob {

enum class FlagKind { Text, Bool, Int64 };

struct Flag {
  std::string name;   // "long, s" or "long"
  std::string usage;  // a back-quoted word becomes the value placeholder in help
  FlagKind kind = FlagKind::Text;
  std::string text_default;     // Text flags; empty shows no default
  std::int64_t int_default = 0; // Int64 flags
};

struct Context;
using Handler = Result (*)(Context&);

struct Command {
  std::string name;
  std::vector<std::string> aliases;
  std::string usage;       // one line, already through T
  std::string args_usage;  // e.g. "<Session ID>", or empty
  std::vector<Flag> flags;
  Handler handler = nullptr;       // none for a group
  std::vector<Command> subcommands;  // a command with sub-commands is a group
  bool hidden = false;
};

// The streams a handler writes to and reads from. The plugin passes the
// process's own; tests pass string streams.
struct Streams {
  std::ostream* out;
  std::ostream* err;
  std::istream* in;
  bool err_is_terminal = false;
};

// Who the user is and where their requests go, as the login check found it
// before any handler runs.
struct Session {
  std::string endpoint;  // the service endpoint for the host's API endpoint
  std::string org;       // the targeted org's GUID
  std::string space;     // the targeted space's GUID
  std::string token;     // the host's access token, sent as "X-Auth-Token"
  // The upstream service the administrator commands work on (OB_SERVICE_NAME
  // at start-up); empty when none was named.
  std::string service_name;
};

// How a handler's requests are sent: DoRequest in the plugin (with the
// environment's settings, its warnings and the trace, shell/sender.h), a
// fake in tests.
using SendFunction = std::function<std::expected<std::unique_ptr<Response>, RequestError>(Request)>;

// How tables and echoed answers are printed (OB_OUTPUT): boxed tables and
// indented JSON, or the same data as JSON for scripts (commands/json_output.h).
enum class OutputFormat { kTable, kJson };

struct FlagValue {
  FlagKind kind = FlagKind::Text;
  std::string text;
  bool on = false;
  std::int64_t number = 0;
  bool typed = false;  // given on the command line (long or short form)
};

// The text of a time (seconds since 1970) in the local zone: FormatLocalTime,
// which follows TZ, in the plugin.
using LocalTimeText = std::string (*)(std::int64_t seconds);

// What the parser hands a handler: flag values by long name (defaults filled
// in), the positional arguments, the session, the way to send requests, the
// files it reads and writes, the local zone's time texts and the output mode
// the environment chose. The three ways out of the process (send, files,
// local_time) have no default: the shell gives the plugin's own, a test its
// fakes (HandlerContext), and a context without them never runs a handler.
struct Context {
  std::map<std::string, FlagValue, std::less<>> flags;
  std::vector<std::string> args;
  Streams io;
  Session session;
  SendFunction send;
  platform::Files* files = nullptr;
  LocalTimeText local_time = nullptr;
  OutputFormat output = OutputFormat::kTable;

  std::string String(std::string_view name) const;
  bool Bool(std::string_view name) const;
  std::int64_t Int64(std::string_view name) const;
  bool IsSet(std::string_view name) const;   // typed by the user
  std::string Arg(std::size_t i) const;      // "" when absent

  std::ostream& out() const { return *io.out; }
  std::ostream& err() const { return *io.err; }
  std::istream& in() const { return *io.in; }
};

// The names of a flag's "long, s" name list.
std::vector<std::string> FlagNames(std::string_view name_list);

// Fills `ctx.flags` with every flag's default (keyed by its first name).
void FillDefaults(const std::vector<Flag>& flags, Context& ctx);

// Builds a context for `cmd` holding its flag defaults and the given ways
// out; the parser then overwrites what the user typed. Tests use it to call
// handlers directly, with their fakes.
Context HandlerContext(const Command& cmd, Streams io, Session session, SendFunction send, platform::Files& files,
                       LocalTimeText local_time);

}  // namespace ob
