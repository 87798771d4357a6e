// Reading flag values and positional arguments from a parse context.
#include "shell/command.h"

namespace ob {

namespace {
// Null means the name has no slot, and each getter then picks its own fallback. ParseFlags stores
// under a flag's primary name, so ask by that name, not by an alias.
const FlagValue* Find(const Context& ctx, std::string_view name) {
  auto it = ctx.flags.find(name);
  return it == ctx.flags.end() ? nullptr : &it->second;
}
}  // namespace

std::string Context::String(std::string_view name) const {
  const FlagValue* v = Find(*this, name);
  return v ? v->text : std::string();
}

bool Context::Bool(std::string_view name) const {
  const FlagValue* v = Find(*this, name);
  return v && v->on;
}

std::int64_t Context::Int64(std::string_view name) const {
  const FlagValue* v = Find(*this, name);
  return v ? v->number : 0;
}

// ParseFlags sets `typed`, so this tells a typed "--n=0" from an absent flag, though Int64 gives 0
// for both.
bool Context::IsSet(std::string_view name) const {
  const FlagValue* v = Find(*this, name);
  return v && v->typed;
}

std::string Context::Arg(std::size_t i) const { return i < args.size() ? args[i] : std::string(); }

}  // namespace ob

#include "shell/flags.h"

namespace ob {
Context DefaultContext(const Command& cmd, Streams io) {
  Context ctx{.io = io};
  FillDefaults(cmd.flags, ctx);
  return ctx;
}
}  // namespace ob
