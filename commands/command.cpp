// Flag records' names and defaults, and reading flag values and positional
// arguments from a parse context.
#include "commands/command.h"

namespace ob {

namespace {
const FlagValue* Find(const Context& ctx, std::string_view name) {
  // The map's std::less<> allows a lookup by string_view without building a string. Keys are first
  // names only: "s" does not find the flag "start, s".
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

// FillDefaults leaves `typed` false, so a default does not count as set, whatever its value.
bool Context::IsSet(std::string_view name) const {
  const FlagValue* v = Find(*this, name);
  return v && v->typed;
}

std::string Context::Arg(std::size_t i) const { return i < args.size() ? args[i] : std::string(); }

std::vector<std::string> FlagNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    // For "long, s" the first pass takes "long" and leaves " s"; the second finds no comma, and a
    // count of npos takes the whole rest.
    std::string_view part = list.substr(0, comma);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) names.emplace_back(part);
    // This has to come before the step past the comma: npos + 1 wraps to 0, so nothing would be
    // removed and the loop would not end.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return names;
}

void FillDefaults(const std::vector<Flag>& flags, Context& ctx) {
  for (const Flag& f : flags) {
    auto names = FlagNames(f.name);
    // A flag without a name has no key, and front() on an empty vector is undefined.
    if (names.empty()) continue;
    FlagValue v{.kind = f.kind, .text = f.text_default, .number = f.int_default};
    // An entry already there is replaced, so this has to run before typed values are stored.
    ctx.flags.insert_or_assign(names.front(), std::move(v));
  }
}

Context HandlerContext(const Command& cmd, Streams io, Session session, SendFunction send, platform::Files& files,
                       LocalTimeText local_time) {
  // Only the address of `files` is kept: the object must outlive the context.
  Context ctx{.io = io, .session = std::move(session), .send = std::move(send), .files = &files, .local_time = local_time};
  FillDefaults(cmd.flags, ctx);
  return ctx;
}

}  // namespace ob
