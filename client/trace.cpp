#include "client/trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <utility>

#include "client/decoder.h"
#include "client/header_lines.h"
#include "client/reason.h"
#include "i18n/i18n.h"
#include "util/format.h"

namespace ob {

namespace {

// "https://user@host:443/v3/x?y" -> "host:443" and "/v3/x?y".
std::pair<std::string, std::string> HostAndTarget(std::string_view url) {
  std::string_view rest = url.substr(std::min(url.find("://") + 3, url.size()));
  if (url.find("://") == std::string_view::npos) rest = url;
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view target = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  if (std::size_t hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
  std::string path(target);
  if (path.empty() || path.front() != '/') path.insert(0, "/");
  return {std::string(authority), std::move(path)};
}

bool HasHeader(const Headers& headers, std::string_view name) {
  return std::ranges::any_of(headers, [&](const auto& h) { return CanonicalHeaderName(h.first) == CanonicalHeaderName(name); });
}

// The body section of a block: the text shown, then how much was left out.
std::string BodyText(std::string_view shown, std::size_t left_out) {
  std::string text(shown);
  if (left_out > 0) {
    if (!text.empty()) text += '\n';
    text += Fill(T("[%s further bytes not shown]"), {std::to_string(left_out)});
  }
  return text;
}

std::string RequestBlock(const Trace& trace, const Request& req) {
  const auto [host, target] = HostAndTarget(req.url);
  std::string text = "REQUEST: [" + trace.Now() + "]\n";
  text += (req.method.empty() ? std::string("GET") : req.method) + " " + target + " HTTP/1.1\n";
  text += "Host: " + host + "\n";
  for (const std::string& line : HeaderLines(req.headers, Identity{req.token, req.project}, true)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon + 1 == line.size()) continue;  // lines that only keep libcurl's own out
    if (CanonicalHeaderName(line.substr(0, colon)) == "X-Auth-Token") {
      text += line.substr(0, colon) + ": " + std::string(kHidden) + "\n";
    } else {
      text += line + "\n";
    }
  }
  if (req.compress && !HasHeader(req.headers, "Accept-Encoding")) {
    text += std::string("Accept-Encoding: ") + kAcceptedCodings + "\n";
  }
  if (req.body) {
    text += "Content-Length: " + std::to_string(req.body->size()) + "\n\n";
    const std::size_t shown = std::min(req.body->size(), kTracedBodyBytes);
    text += BodyText(std::string_view(*req.body).substr(0, shown), req.body->size() - shown) + "\n";
  }
  return text + "\n";
}

// The response handed to the handler: the same status, headers and body,
// the body noted for the trace as it passes.
class TracedResponse final : public Response {
 public:
  TracedResponse(std::unique_ptr<Response> inner, std::shared_ptr<const Trace> trace, bool user_data)
      : inner_(std::move(inner)), trace_(std::move(trace)), user_data_(user_data) {
    SetRequestName(inner_->RequestName());
    SetWarnings(inner_->Warnings());
    std::string text = "RESPONSE: [" + trace_->Now() + "]\n";
    text += "HTTP/1.1 " + std::to_string(inner_->Status()) + " " + std::string(ReasonPhrase(inner_->Status())) + "\n";
    for (const auto& [name, value] : inner_->AllHeaders()) text += name + ": " + value + "\n";
    trace_->Emit(std::move(text));
    if (inner_->Status() >= 400 && !user_data_) ReadAhead();
  }
  ~TracedResponse() override { Finish(); }

  long Status() const override { return inner_->Status(); }
  std::string Header(std::string_view name) const override { return inner_->Header(name); }
  std::vector<std::string> HeaderValues(std::string_view name) const override { return inner_->HeaderValues(name); }
  Headers AllHeaders() const override { return inner_->AllHeaders(); }

  std::expected<bool, std::string> Read(std::string& chunk) override {
    if (!ahead_.empty()) {
      chunk = std::move(ahead_.front());
      ahead_.pop_front();
      return true;
    }
    if (ended_) {
      chunk.clear();
      if (error_) return std::unexpected(*error_);
      return false;
    }
    auto more = Pull(chunk);
    if (!more || !*more) Finish();
    return more;
  }

 private:
  std::expected<bool, std::string> Pull(std::string& chunk) {
    auto more = inner_->Read(chunk);
    if (!more) {
      ended_ = true;
      error_ = more.error();
    } else if (!*more) {
      ended_ = true;
    } else {
      Note(chunk);
    }
    return more;
  }
  void Note(std::string_view piece) {
    const std::size_t room = user_data_ ? 0 : kTracedBodyBytes - std::min(kTracedBodyBytes, shown_.size());
    shown_.append(piece.substr(0, std::min(room, piece.size())));
    left_out_ += piece.size() - std::min(room, piece.size());
  }
  // A failure's body up to what the trace shows, held for the handler.
  void ReadAhead() {
    std::string piece;
    while (!ended_ && shown_.size() < kTracedBodyBytes) {
      auto more = Pull(piece);
      if (more && *more) ahead_.push_back(std::move(piece));
    }
    if (ended_) Finish();
  }
  void Finish() {
    if (finished_) return;
    finished_ = true;
    std::string text = "\n" + BodyText(shown_, left_out_);
    if (error_) text += (text.size() > 1 ? "\n" : "") + std::string("[") + *error_ + "]";
    trace_->Emit(text + "\n\n");
  }

  std::unique_ptr<Response> inner_;
  std::shared_ptr<const Trace> trace_;
  bool user_data_;
  std::deque<std::string> ahead_;
  bool ended_ = false;
  std::optional<std::string> error_;
  bool finished_ = false;
  std::string shown_;
  std::size_t left_out_ = 0;
};

}  // namespace

Trace::Trace(Write write, std::vector<std::string> secrets, Clock now) : write_(std::move(write)), now_(std::move(now)) {
  for (std::string& s : secrets) {
    if (!s.empty()) secrets_.push_back(std::move(s));
  }
  std::ranges::sort(secrets_, [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void Trace::Emit(std::string text) const {
  for (const std::string& secret : secrets_) {
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kHidden.size())) {
      text.replace(at, secret.size(), kHidden);
    }
  }
  write_(text);
}

std::string TraceTimeNow() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss hms{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
  return text;
}

std::vector<std::string> ProxySecrets(std::string_view proxy) {
  const std::size_t scheme = proxy.find("://");
  std::string_view rest = scheme == std::string_view::npos ? proxy : proxy.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  const std::size_t at = rest.rfind('@');
  if (at == std::string_view::npos) return {};
  const std::string_view userinfo = rest.substr(0, at);
  const std::size_t colon = userinfo.find(':');
  if (colon == std::string_view::npos || colon + 1 == userinfo.size()) return {};
  const std::string written(userinfo.substr(colon + 1));
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char lower = static_cast<char>(c | 0x20);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
  };
  std::string decoded;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '%' && i + 2 < written.size() && hex(written[i + 1]) >= 0 && hex(written[i + 2]) >= 0) {
      decoded += static_cast<char>(hex(written[i + 1]) * 16 + hex(written[i + 2]));
      i += 2;
    } else {
      decoded += written[i];
    }
  }
  if (decoded == written) return {written};
  return {written, decoded};
}

SendRequest Traced(SendRequest send, std::shared_ptr<const Trace> trace) {
  return [send = std::move(send), trace = std::move(trace)](Request req)
             -> std::expected<std::unique_ptr<Response>, RequestError> {
    trace->Emit(RequestBlock(*trace, req));
    const bool user_data = req.user_data;
    auto resp = send(std::move(req));
    if (!resp) {
      trace->Emit("RESPONSE: [" + trace->Now() + "]\n" + resp.error().text + "\n\n");
      return resp;
    }
    return std::make_unique<TracedResponse>(std::move(*resp), trace, user_data);
  };
}

}  // namespace ob
