/*
 * Turns the words of a command line into flag slots and positional words in a Context. ParseFlags
 * stops at the first positional word, so ReorderCommandWords has to run before it wherever flags
 * may follow positionals. Each typed name is resolved to its declaration and primary name, and the
 * value is then converted according to the flag's kind. Bad input comes back as error text.
 */
#include "shell/flags.h"

#include <charconv>
#include <limits>
#include <optional>

namespace ob {

namespace {

// The first flag with a matching name wins. `primary` is written only on a match, and the result
// points into `flags`, so it lasts no longer than that vector.
const Flag* Lookup(const std::vector<Flag>& flags, std::string_view name, std::string& primary) {
  for (const Flag& f : flags) {
    auto names = FlagNames(f.name);
    for (const auto& n : names) {
      if (n == name) {
        primary = names.front();
        return &f;
      }
    }
  }
  return nullptr;
}

std::optional<bool> ParseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "true" || s == "TRUE" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "false" || s == "FALSE" || s == "False") return false;
  return std::nullopt;
}

// A decimal whole number with an optional sign, within 64 bits.
std::optional<std::int64_t> ParseInt64(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  std::int64_t v = 0;
  // from_chars stops quietly at the first character it can't use: "12x" yields 12 with `ptr` at
  // the x, hence the end check. A number beyond 64 bits sets `ec`.
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::expected<void, std::string> ParseFlags(const std::vector<Flag>& flags,
                                            const std::vector<std::string>& words, Context& ctx) {
  std::size_t i = 0;
  for (; i < words.size(); ++i) {
    const std::string& s = words[i];
    if (s.size() < 2 || s[0] != '-') break;  // the first positional word
    std::size_t dashes = 1;
    if (s[1] == '-') {
      dashes = 2;
      if (s.size() == 2) {  // "--" ends the flags
        ++i;
        break;
      }
    }
    std::string_view name = std::string_view(s).substr(dashes);
    // Rejects "---x", "-=x" and "--=x", where no name follows the dashes.
    if (name.empty() || name[0] == '-' || name[0] == '=') return std::unexpected("bad flag syntax: " + s);
    std::optional<std::string> value;
    // Only the first "=" splits, so "--f=a=b" has the value "a=b". "--f=" has an empty value,
    // which still counts as given and takes no further word.
    if (auto eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    std::string primary;
    const Flag* flag = Lookup(flags, name, primary);
    if (!flag) return std::unexpected("flag provided but not defined: -" + std::string(name));
    // Aliases share the slot of the primary name, so when a flag is repeated under any of its
    // names the last value stands.
    FlagValue& slot = ctx.flags[primary];
    slot.kind = flag->kind;
    slot.typed = true;
    if (flag->kind == FlagKind::Bool) {
      // A boolean never takes the next word: in "-a false", "false" becomes the first positional
      // word.
      if (!value) {
        slot.on = true;
        continue;
      }
      auto b = ParseBool(*value);
      if (!b) return std::unexpected("invalid boolean value \"" + *value + "\" for -" + std::string(name));
      slot.on = *b;
      continue;
    }
    if (!value) {
      if (i + 1 >= words.size()) return std::unexpected("flag needs an argument: -" + std::string(name));
      // The next word is taken whatever it looks like, so "-n -5" gives -5. Advancing `i` keeps
      // the loop from reading it again as a flag.
      value = words[++i];
    }
    if (flag->kind == FlagKind::Int64) {
      auto n = ParseInt64(*value);
      if (!n) return std::unexpected("invalid value \"" + *value + "\" for flag -" + std::string(name));
      slot.number = *n;
    } else {
      slot.text = *value;
    }
  }
  ctx.args.assign(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
  return {};
}

std::vector<std::string> ReorderCommandWords(const std::vector<std::string>& words) {
  // Both indexes start at words.size(), meaning "not found". For {"app", "-f", "x", "--", "y"}
  // they end as 1 and 3, giving {"-f", "x", "app", "--", "y"}.
  std::size_t first_flag = words.size();
  std::size_t terminator = words.size();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--") {
      terminator = i;
      break;
    }
    if (words[i] == "-") continue;
    if (words[i].starts_with("-") && first_flag == words.size()) first_flag = i;
  }
  if (first_flag == words.size()) return words;
  std::vector<std::string> out(words.begin() + static_cast<std::ptrdiff_t>(first_flag),
                               words.begin() + static_cast<std::ptrdiff_t>(terminator));
  out.insert(out.end(), words.begin(), words.begin() + static_cast<std::ptrdiff_t>(first_flag));
  out.insert(out.end(), words.begin() + static_cast<std::ptrdiff_t>(terminator), words.end());
  return out;
}

}  // namespace ob
