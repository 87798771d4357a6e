// uuid, url and uri checks after RFC 3986: the scheme's characters, percent
// escapes, the port's digits and the characters allowed in a host.
#include "profile/rules.h"
#include "platform/socket.h"
#include "util/ascii.h"

#include <cstring>
#include <string>

namespace ob::profile {

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(char c) { return c != '\0' && std::strchr("!$&'()*+,;=", c) != nullptr; }

bool DigitsOnly(std::string_view s) {
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

// Every "%" starts an escape of two hexadecimal digits, and no control
// character appears: neither has a place anywhere in a URI.
bool CleanText(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == '%' && (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2]))) return false;
  }
  return true;
}

// A registered name: unreserved characters, sub-delimiters and escapes.
// Bytes beyond ASCII are let through, as internationalised host names are
// commonly written as they stand.
bool IsRegName(std::string_view host) {
  for (char c : host) {
    if (static_cast<unsigned char>(c) >= 0x80 || IsUnreserved(c) || IsSubDelim(c) || c == '%') continue;
    return false;
  }
  return true;
}

// The inside of "[...]": an IPv6 address with an optional zone ("%25" and
// its name), or a future form "v<hex>.<text>".
bool IsIpLiteral(std::string_view lit) {
  if (!lit.empty() && (lit[0] == 'v' || lit[0] == 'V')) {
    std::size_t dot = lit.find('.');
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == lit.size()) return false;
    for (char c : lit.substr(1, dot - 1))
      if (!IsHex(c)) return false;
    for (char c : lit.substr(dot + 1))
      if (!IsUnreserved(c) && !IsSubDelim(c) && c != ':') return false;
    return true;
  }
  std::size_t zone = lit.find("%25");
  std::string addr(lit.substr(0, zone));
  if (!platform::IsIpv6Address(addr.c_str())) return false;
  if (zone == std::string_view::npos) return true;
  std::string_view name = lit.substr(zone + 3);
  if (name.empty()) return false;
  for (char c : name)
    if (!IsUnreserved(c) && c != '%') return false;
  return true;
}

// [userinfo "@"] host [":" port]
bool IsAuthority(std::string_view a) {
  if (std::size_t at = a.rfind('@'); at != std::string_view::npos) a.remove_prefix(at + 1);
  if (!a.empty() && a.front() == '[') {
    std::size_t close = a.find(']');
    if (close == std::string_view::npos || !IsIpLiteral(a.substr(1, close - 1))) return false;
    std::string_view after = a.substr(close + 1);
    return after.empty() || (after.front() == ':' && DigitsOnly(after.substr(1)));
  }
  std::size_t colon = a.find(':');
  if (colon == std::string_view::npos) return IsRegName(a);
  return IsRegName(a.substr(0, colon)) && DigitsOnly(a.substr(colon + 1));
}

// scheme ":" then, when "//" follows, an authority up to the next "/"; the
// path and the query are held only to the rules of CleanText.
bool IsAbsolute(std::string_view s) {
  if (s.empty() || !IsAlpha(s[0])) return false;
  std::size_t colon = 1;
  while (colon < s.size() && s[colon] != ':') {
    char c = s[colon];
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
    ++colon;
  }
  if (colon == s.size()) return false;
  std::string_view rest = s.substr(colon + 1);
  rest = rest.substr(0, rest.find('?'));
  if (!rest.starts_with("//")) return true;
  rest.remove_prefix(2);
  return IsAuthority(rest.substr(0, rest.find('/')));
}

// The text before the first "#", when it is a candidate at all.
bool Candidate(std::string_view& s) {
  s = s.substr(0, s.find('#'));
  return !s.empty() && CleanText(s);
}

}  // namespace

bool IsUuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    char c = s[i];
    if (dash ? c != '-' : !(IsDigit(c) || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool IsUrl(std::string_view s) { return Candidate(s) && IsAbsolute(s); }

bool IsUri(std::string_view s) { return Candidate(s) && (s.front() == '/' || IsAbsolute(s)); }

}  // namespace ob::profile
