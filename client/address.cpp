// Address escaping, and parsing through libcurl's URL parser.
#include "client/address.h"

#include <curl/curl.h>
#include "util/ascii.h"

#include <cctype>
#include <memory>

namespace ob {
namespace {


// '%' and '#' are not covered here because their treatment depends on what surrounds them;
// EscapeAddress decides both itself.
bool NeedsEscape(unsigned char c) {
  if (c <= 0x20 || c >= 0x7f) return true;
  switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
      return true;
    default:
      return false;
  }
}

// Where the part after the authority begins: after "scheme://host" or
// "//host"; at 0 for an address without authority (a relative reference).
size_t RestStart(std::string_view text) {
  size_t authority = std::string_view::npos;
  if (text.starts_with("//")) {
    authority = 2;
  } else if (size_t colon = text.find_first_of(":/?#");
             colon != std::string_view::npos && text[colon] == ':' &&
             text.substr(colon + 1).starts_with("//")) {
    authority = colon + 3;
  }
  if (authority == std::string_view::npos) return 0;
  size_t end = text.find_first_of("/?#", authority);
  // Without path, query or fragment the rest is empty, and EscapeAddress copies the whole text
  // unchanged.
  return end == std::string_view::npos ? text.size() : end;
}

using UrlHandle = std::unique_ptr<CURLU, void (*)(CURLU*)>;

std::expected<std::string, CURLUcode> Part(const CURLU* url, CURLUPart part,
                                           unsigned int flags) {
  char* text = nullptr;
  if (CURLUcode rc = curl_url_get(const_cast<CURLU*>(url), part, &text, flags); rc != CURLUE_OK) {
    return std::unexpected(rc);
  }
  // curl_url_get hands over memory that the caller owns, so the text is copied and then released
  // with curl_free.
  std::string out = text;
  curl_free(text);
  return out;
}

// Fills an Address from a handle holding an absolute address.
std::expected<Address, std::string> Describe(const CURLU* url) {
  auto full = Part(url, CURLUPART_URL, 0);
  auto scheme = Part(url, CURLUPART_SCHEME, 0);
  auto host = Part(url, CURLUPART_HOST, 0);
  auto port = Part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  // The first part that failed gives the cause; past this loop all four can be dereferenced.
  for (const auto* part : {&full, &scheme, &host, &port}) {
    if (!*part) return std::unexpected(std::string(curl_url_strerror(part->error())));
  }
  Address out;
  out.url = *full;
  out.scheme = Lower(*scheme);
  out.origin = out.scheme + "://" + Lower(*host) + ":" + *port;
  return out;
}

// Keeps "/../" in paths as typed instead of folding them away.
constexpr unsigned int kParseFlags = CURLU_PATH_AS_IS | CURLU_NON_SUPPORT_SCHEME;

}  // namespace

std::string EscapeAddress(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t rest = RestStart(text);
  std::string out(text.substr(0, rest));
  bool in_fragment = false;
  for (size_t i = rest; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool escape = NeedsEscape(c);
    // A '%' that already starts an escape is kept, so "%41" is not escaped twice, while "%4" at
    // the end of the text becomes "%254".
    if (c == '%') escape = i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2]);
    if (c == '#') {
      // The first '#' opens the fragment and stays; later ones are data, so "a#b#c" becomes
      // "a#b%23c".
      escape = in_fragment;
      in_fragment = true;
    }
    if (escape) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::expected<Address, std::string> ParseAddress(std::string_view text) {
  UrlHandle url(curl_url(), curl_url_cleanup);
  if (!url) return std::unexpected(std::string("out of memory"));
  std::string escaped = EscapeAddress(text);
  // A result of 0 means no authority was found, as in "host:80/x". "//host" passes this test and
  // is left to curl_url_set to judge.
  if (RestStart(escaped) == 0) return std::unexpected(std::string("missing protocol scheme"));
  if (CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, escaped.c_str(), kParseFlags);
      rc != CURLUE_OK) {
    return std::unexpected(std::string(curl_url_strerror(rc)));
  }
  return Describe(url.get());
}

std::expected<Address, std::string> ResolveAddress(const Address& base, std::string_view location) {
  UrlHandle url(curl_url(), curl_url_cleanup);
  if (!url) return std::unexpected(std::string("out of memory"));
  // The base has to be in the handle first: a second curl_url_set on the same handle resolves a
  // relative address against what it holds, and an absolute one replaces it.
  if (CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, base.url.c_str(), kParseFlags);
      rc != CURLUE_OK) {
    return std::unexpected(std::string(curl_url_strerror(rc)));
  }
  // Unlike an address typed by the user, a Location's dot segments are
  // resolved, as for any relative reference.
  std::string escaped = EscapeAddress(location);
  if (CURLUcode rc =
          curl_url_set(url.get(), CURLUPART_URL, escaped.c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK) {
    return std::unexpected(std::string(curl_url_strerror(rc)));
  }
  return Describe(url.get());
}

}  // namespace ob
