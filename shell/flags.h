// Flag parsing for one command, group or the application: the forms a user
// may type ("-f x", "--file=x", "-a", "--a=false") and the values they give.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"

namespace ob {

// Parses `words`: flags as long as they come, then everything from the
// first word that is not a flag (or after "--") is positional. Values go to
// `ctx.flags`, positional words to `ctx.args`. The error is the reason the
// words are not a valid use (the caller shows "Incorrect Usage.").
[[nodiscard]] std::expected<void, std::string> ParseFlags(const std::vector<Flag>& flags,
                                                          const std::vector<std::string>& words,
                                                          Context& ctx);

// Within a command, flags may follow positional arguments: the words from
// the first one that begins with "-" (not a lone "-") up to a "--" come first,
// then the positional words that stood before them, then "--" and the rest.
std::vector<std::string> ReorderCommandWords(const std::vector<std::string>& words);

}  // namespace ob
