// Header names, value checks and the request's header lines.
#include "client/header_lines.h"
#include "util/ascii.h"

#include <algorithm>
#include <cctype>

namespace ob {
namespace {

bool IsTokenChar(unsigned char c) {
  if (std::isalnum(c) != 0) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool SameName(std::string_view a, std::string_view b) { return EqualFold(a, b); }

// libcurl drops a header written "Name:" with nothing after it; "Name;" sends
// it with an empty value.
std::string Line(std::string_view name, std::string_view value) {
  std::string line = CanonicalHeaderName(name);
  if (value.empty()) return line + ";";
  line += ": ";
  line += value;
  return line;
}

}  // namespace

bool IsToken(std::string_view text) {
  // all_of is true for an empty range, so emptiness needs its own test.
  return !text.empty() &&
         std::ranges::all_of(text, [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); });
}

std::string CanonicalHeaderName(std::string_view name) {
  std::string out(name);
  if (!IsToken(name)) return out;
  bool upper = true;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
    upper = c == '-';
  }
  return out;
}

std::expected<void, std::string> CheckHeader(std::string_view name, std::string_view value) {
  if (!IsToken(name)) {
    // The name is ours, not a secret, but it may hold line breaks itself.
    std::string shown;
    // Unprintable bytes become '?', which keeps the message on one line: a line feed between "a"
    // and "b" shows as "a?b".
    for (char c : name) shown += std::isprint(static_cast<unsigned char>(c)) != 0 ? c : '?';
    return std::unexpected("invalid header name \"" + shown + "\"");
  }
  // The length 3 is given because a view made from the literal alone would stop at the NUL and
  // leave it out of the search. A CR or LF would end the header line and let the value begin
  // another.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return std::unexpected("the value of header \"" + std::string(name) +
                           "\" holds a line break or NUL character");
  }
  return {};
}

// Does not call CheckHeader itself; names and values go into the lines as given, so that check
// belongs before this call.
std::vector<std::string> HeaderLines(const Headers& own, const Identity& identity,
                                     bool with_identity) {
  std::vector<std::string> lines;
  bool accept = false;
  for (const auto& [name, value] : own) {
    if (SameName(name, "Connection")) continue;
    accept = accept || SameName(name, "Accept");
    lines.push_back(Line(name, value));
  }
  lines.push_back("Connection: Close");
  lines.push_back("Content-Type: application/json");
  if (with_identity) {
    lines.push_back(Line("X-Auth-Token", identity.token));
    // An empty space still sends the header, with an empty value, through the "Name;" form Line
    // uses.
    lines.push_back(Line("X-Auth-Project-Id", identity.space));
  }
  // "Accept:" makes libcurl drop its own default, and is left out when the handler supplied an
  // Accept header that must go out.
  if (!accept) lines.push_back("Accept:");
  // Otherwise libcurl may announce a larger body with "Expect: 100-continue" and wait for the
  // server's reply before sending it.
  lines.push_back("Expect:");
  return lines;
}

}  // namespace ob
