// DoRequest: identity headers, address checks and redirects around the
// exchanges of client/transfer.
#include "client/request.h"

#include <algorithm>
#include <cctype>

#include "client/address.h"
#include "client/curl_init.h"
#include "client/escape.h"
#include "client/header_lines.h"
#include "client/transfer.h"
#include "i18n/i18n.h"
#include "platform/trust.h"
#include "util/ascii.h"
#include "util/format.h"

namespace ob {
namespace {

constexpr int kMaxRedirects = 10;

// "GET" -> "Get", as request failures name the method.
std::string MethodTitle(std::string_view method) {
  std::string out(method);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = i == 0 ? ToUpper(out[i]) : ToLower(out[i]);
  }
  return out;
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool HasHeader(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (CanonicalHeaderName(key) == CanonicalHeaderName(name)) return true;
  }
  return false;
}

// Every header is checked before anything is sent; the token's value never
// appears in the error.
std::expected<void, std::string> CheckHeaders(const Headers& own, const Identity& identity) {
  for (const auto& [name, value] : own) {
    if (auto ok = CheckHeader(name, value); !ok) return ok;
  }
  if (auto ok = CheckHeader("X-Auth-Token", identity.token); !ok) return ok;
  return CheckHeader("X-Auth-Project-Id", identity.space);
}

// What the choice of trusted roots left out: the request goes on without it
// (and fails on its own if it was needed).
std::vector<std::string> IgnoredTrustWarnings(const platform::Trust& trust) {
  std::vector<std::string> warnings;
  for (const platform::IgnoredTrust& i : trust.ignored) {
    warnings.push_back(
        i.dir.empty() ? Fill(T("SSL_CERT_FILE: %s is not a regular file; it is ignored."), {EscapeControls(i.entry)})
                      : Fill(T("SSL_CERT_DIR: %s is not a regular file; the folder %s is ignored."),
                             {EscapeControls(i.entry), EscapeControls(i.dir)}));
  }
  return warnings;
}

}  // namespace

std::vector<std::string> Response::HeaderValues(std::string_view name) const {
  std::string value = Header(name);
  if (value.empty()) return {};
  return {std::move(value)};
}

std::string Response::Failed(std::string_view cause) const {
  return EscapeControls(request_name_ + ": " + std::string(cause));
}

std::string AnswerTooLarge(std::size_t limit) {
  return Fill(T("The service's answer is larger than %s MiB; it was not read."),
              {std::to_string(limit >> 20)});
}

bool BodyPieces::Next(std::string& piece) {
  if (error_) return false;
  auto more = resp_.Read(piece);
  if (!more) {
    error_ = RequestError{RequestError::Kind::kBody, resp_.Failed(more.error())};
    return false;
  }
  if (!*more) return false;
  if (piece.size() > limit_ - read_) {
    error_ = RequestError{RequestError::Kind::kTooLarge, AnswerTooLarge(limit_)};
    return false;
  }
  read_ += piece.size();
  return true;
}

namespace {

// How many bytes at the end of `text` begin a UTF-8 character that is not
// complete there (0 to 3).
std::size_t IncompleteTail(std::string_view text) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
    const auto c = static_cast<unsigned char>(text[text.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

ShownBody ReadShownBody(Response& resp) {
  ShownBody shown;
  std::string piece;
  std::size_t left_out = 0;
  bool endless = false;
  while (true) {
    auto more = resp.Read(piece);
    if (!more) {
      shown.error = RequestError{RequestError::Kind::kBody, resp.Failed(more.error())};
      break;
    }
    if (!*more) break;
    const std::size_t kept = std::min(piece.size(), kMaxShownBytes - shown.text.size());
    shown.text.append(piece, 0, kept);
    left_out += piece.size() - kept;
    if (left_out > kMaxAnswerBytes) {
      endless = true;
      break;
    }
  }
  if (left_out > 0) {
    const std::size_t tail = IncompleteTail(shown.text);
    shown.text.resize(shown.text.size() - tail);
    left_out += tail;
    shown.text += "\n";
    shown.text += endless ? Fill(T("[more than %s further bytes not shown]"), {std::to_string(left_out)})
                          : Fill(T("[%s further bytes not shown]"), {std::to_string(left_out)});
  }
  return shown;
}

std::expected<std::string, RequestError> ReadBody(Response& resp, std::size_t limit) {
  BodyPieces pieces(resp, limit);
  std::string all;
  std::string piece;
  while (pieces.Next(piece)) all += piece;
  if (pieces.Error()) return std::unexpected(*pieces.Error());
  return all;
}

std::expected<std::unique_ptr<Response>, RequestError> DoRequest(Request req, const ClientEnvironment& env) {
  using Kind = RequestError::Kind;
  if (req.method.empty()) req.method = "GET";
  const std::string title = MethodTitle(req.method);
  // Trusted roots: the system's plus SSL_CERT_DIR and SSL_CERT_FILE, chosen
  // once for the request and its redirects.
  std::shared_ptr<const platform::Trust> trust;
  std::vector<std::string> warnings;
  auto fail = [&](Kind kind, std::string_view address, std::string_view cause) {
    return std::unexpected(RequestError{
        kind, EscapeControls(title + " " + std::string(address) + ": " + std::string(cause)), warnings});
  };

  const platform::TlsConfiguration tls_configuration = platform::ChooseTlsConfiguration(env.openssl_conf);
  if (auto curl = InitCurl(tls_configuration.read); !curl) return fail(Kind::kNotSent, req.url, curl.error());
  auto address = ParseAddress(req.url);
  if (!address) {
    return std::unexpected(RequestError{Kind::kBadAddress, EscapeControls("parse " + req.url + ": " + address.error())});
  }
  if (address->scheme != "https" && address->scheme != "http") {
    return fail(Kind::kNotSent, req.url, "unsupported protocol scheme \"" + address->scheme + "\"");
  }
  if (!IsToken(req.method)) return fail(Kind::kNotSent, req.url, "invalid method \"" + req.method + "\"");
  const Identity identity{req.token, req.project};
  if (auto ok = CheckHeaders(req.headers, identity); !ok) return fail(Kind::kNotSent, req.url, ok.error());

  const std::string origin = address->origin;
  // A handler that asks for a coding itself gets the body exactly as sent.
  const bool decode = !HasHeader(req.headers, "Accept-Encoding");
  std::string method = req.method;
  std::shared_ptr<const std::string> body;
  if (req.body) {
    body = std::make_shared<const std::string>(std::move(*req.body));
  } else if (method == "POST" || method == "PUT" || method == "PATCH") {
    body = std::make_shared<const std::string>();  // sent with "Content-Length: 0"
  }
  std::string shown = req.url;  // the address named in failures
  trust = std::make_shared<const platform::Trust>(platform::SystemTrust(env.cert_file, env.cert_dir));
  warnings = IgnoredTrustWarnings(*trust);
  if (!tls_configuration.ignored.empty()) {
    warnings.push_back(Fill(T("OPENSSL_CONF: %s is not a regular file; no OpenSSL configuration is read."),
                            {EscapeControls(tls_configuration.ignored)}));
  }

  for (int redirects = 0;; ++redirects) {
    // The identity goes only to the scheme, host and port it was meant for.
    const bool with_identity = address->origin == origin;
    Headers own = req.headers;
    if (!with_identity) {
      std::erase_if(own, [&](const auto& header) {
        return std::ranges::any_of(req.origin_only, [&](const std::string& name) {
          return CanonicalHeaderName(name) == CanonicalHeaderName(header.first);
        });
      });
    }
    Exchange exchange{method, address->url, body, HeaderLines(own, identity, with_identity), decode,
                      req.compress, trust, &env};
    auto response = Transfer::Send(std::move(exchange));
    if (!response) return fail(Kind::kExchange, shown, response.error());
    const std::string location = (*response)->Header("Location");
    const long status = (*response)->Status();
    if (!IsRedirect(status) || location.empty()) {
      (*response)->SetRequestName(title + " " + shown);
      (*response)->SetWarnings(std::move(warnings));
      return std::unique_ptr<Response>(std::move(*response));
    }
    auto next = ResolveAddress(*address, location);
    if (!next) return fail(Kind::kExchange, shown, "cannot follow the redirect to " + location + ": " + next.error());
    shown = next->url;
    if (redirects == kMaxRedirects) {
      return fail(Kind::kExchange, shown, "stopped after " + std::to_string(kMaxRedirects) + " redirects");
    }
    if (next->scheme != "https" && next->scheme != "http") {
      return fail(Kind::kExchange, shown, "unsupported protocol scheme \"" + next->scheme + "\"");
    }
    if (address->scheme == "https" && next->scheme == "http") {
      return fail(Kind::kExchange, shown, "refusing a redirect from https to http");
    }
    if (status != 307 && status != 308 && method != "HEAD") {
      method = "GET";
      body.reset();
    }
    address = std::move(next);
  }
}

}  // namespace ob
