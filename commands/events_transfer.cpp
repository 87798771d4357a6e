// Handlers of the stream and download commands: a session's events copied
// from the service into a file (continued when it exists) or onto standard
// output, chunk by chunk as they arrive.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "client/escape.h"
#include "client/reason.h"
#include "client/request.h"
#include "commands/events_transfer.h"
#include "commands/service_request.h"
#include "commands/transfer_output.h"
#include "client/content_range.h"
#include "i18n/i18n.h"
#include "util/format.h"
#include "util/jsons/jsons.h"
#include "util/progress.h"
#include "util/reindent.h"

namespace ob {
namespace {

// The request with the headers both commands send, in their order: "SIZE" and
// "OUTPUT" only for a file, "SESSIONID" always. `first` goes before them.
Request TransferRequest(const Context& ctx, std::string_view path, const std::string& output,
                        const OutputTarget& target, const std::string& session, Headers first = {}) {
  Request req{"GET", Fill(path, {ctx.session.endpoint}), std::nullopt, std::move(first), ctx.session.token,
              ctx.session.space};
  if (!target.to_stdout) {
    req.headers.emplace_back("SIZE", std::to_string(target.size));
    req.headers.emplace_back("OUTPUT", output);
  }
  req.headers.emplace_back("SESSIONID", session);
  return req;
}

// A service message shown to the user as {"message": <body>}, indented.
std::string MessageDocument(const std::string& body) {
  jsons::JsonObj doc = jsons::JsonObj::Empty();
  doc.Set("message", body);
  return Reindent(doc.Dump()) + "\n";
}

std::expected<std::unique_ptr<Sink>, std::string> OpenDestination(Context& ctx, const std::string& output,
                                                                   const OutputTarget& target) {
  if (target.to_stdout) return StreamSink(ctx.out());
  return OpenOutputFile(output, target.exists);
}

// What a 200 answer says about the bytes it brings, and the check that it
// continues the file where it ends.
struct Continuation {
  std::int64_t expected = -1;  // bytes the body must hold; -1: not stated
};

std::expected<Continuation, std::string> CheckContinuation(Response& resp, const OutputTarget& target) {
  const std::string range = resp.Header("Content-Range");
  const std::int64_t existing = target.to_stdout ? 0 : target.size;
  if (auto span = ParseRangeSpan(range); span && span->first != existing) {
    return std::unexpected(EscapeControls(
        Fill(T("The service sent the data from byte %s, but the file already holds %s bytes; the file was left unchanged."),
             {std::to_string(span->first), std::to_string(existing)})));
  }
  Continuation c;
  // A coded body is counted in decoded bytes, which the range does not state.
  const std::string coding = resp.Header("Content-Encoding");
  if (coding.empty() || coding == "identity") c.expected = ExpectedBytes(range, existing);
  return c;
}

// Copies the body into `sink`, counting each written chunk with `counted`:
// no more than `expected` bytes are written, and fewer is a failure (the
// bytes written stay, so that the next run continues after them). The error
// is the read or write error's text.
std::expected<void, std::string> CopyBody(Response& resp, Sink& sink, std::int64_t expected, auto counted) {
  std::string chunk;
  std::int64_t received = 0;
  while (true) {
    auto more = resp.Read(chunk);
    if (!more) {
      (void)sink.Close();
      return std::unexpected(resp.Failed(more.error()));
    }
    if (!*more) break;
    std::string_view piece = chunk;
    const bool too_much = expected >= 0 && static_cast<std::int64_t>(piece.size()) > expected - received;
    if (too_much) piece = piece.substr(0, static_cast<std::size_t>(expected - received));
    if (!piece.empty()) {
      if (auto written = sink.Write(piece); !written) return written;
      received += static_cast<std::int64_t>(piece.size());
      counted(static_cast<std::int64_t>(piece.size()));
    }
    if (too_much) {
      (void)sink.Close();
      return std::unexpected(resp.Failed(
          Fill(T("the service sent more than the %s bytes it stated; only those were written"),
               {std::to_string(expected)})));
    }
  }
  if (auto closed = sink.Close(); !closed) return closed;
  if (expected >= 0 && received < expected) {
    return std::unexpected(resp.Failed(
        Fill(T("the connection ended after %s of %s bytes; run the same command again to continue"),
             {std::to_string(received), std::to_string(expected)})));
  }
  return {};
}

Result StreamBody(Context& ctx, Response& resp, const std::string& output, const OutputTarget& target) {
  if (!target.to_stdout) {
    ctx.err() << Fill(target.exists ? "Start stream process appending to file %s"
                                    : "Start stream process writing to file %s",
                      {EscapeControls(output)})
              << std::flush;
  }
  auto continuation = CheckContinuation(resp, target);
  if (!continuation) return std::unexpected(TextFailure(continuation.error()));
  auto sink = OpenDestination(ctx, output, target);
  if (!sink) return std::unexpected(TextFailure(EscapeControls(sink.error())));
  if (auto copied = CopyBody(resp, **sink, continuation->expected, [](std::int64_t) {}); !copied) {
    return std::unexpected(TextFailure(copied.error()));
  }
  return {};
}

// Most download failures are written by the handler and then returned, so
// that the parser shows them a second time.
Failure Reported(Context& ctx, std::string text) {
  text = EscapeControls(text);
  ctx.err() << text << std::flush;
  return TextFailure(std::move(text));
}

Result DownloadBody(Context& ctx, Response& resp, const std::string& output, const OutputTarget& target) {
  const RangeTotal range = ParseRangeTotal(resp.Header("Content-Range"));
  if (range.kind == RangeTotal::Kind::kInvalid) {
    return std::unexpected(Reported(ctx, std::string(ReasonPhrase(resp.Status()))));
  }
  if (range.kind == RangeTotal::Kind::kStated && range.total <= 0) {
    ctx.out() << T("No events. \n");
    return {};
  }
  if (resp.Header("Content-Type") == "text/plain") {
    auto body = ReadBody(resp);
    if (!body) return std::unexpected(RequestFailure(body.error()));
    ctx.out() << MessageDocument(*body);
    return {};
  }

  auto continuation = CheckContinuation(resp, target);
  if (!continuation) return std::unexpected(Reported(ctx, continuation.error()));
  const std::int64_t display_total = DisplayTotal(range.total, target.size);
  Progress progress(ctx.err(), display_total, ctx.io.err_is_terminal);
  auto sink = OpenDestination(ctx, output, target);
  if (!sink) {
    progress.Abandon();
    return std::unexpected(Reported(ctx, sink.error()));
  }
  // The display never counts past its total, whatever the service sends.
  std::int64_t shown = 0;
  auto count = [&](std::int64_t n) {
    if (display_total > 0) n = std::min(n, display_total - shown);
    shown += n;
    if (n > 0) progress.Add(n);
  };
  auto copied = CopyBody(resp, **sink, continuation->expected, count);
  if (!copied) {
    progress.Abandon();
    return std::unexpected(Reported(ctx, copied.error()));
  }
  progress.Finish();
  // Data on standard output stays data: the line goes beside the progress.
  (target.to_stdout ? ctx.err() : ctx.out()) << "Download Successfully\n";
  return {};
}

}  // namespace

Result events_stream(Context& ctx) {
  const bool gzip = ctx.Bool("gzip");
  const std::string output = ctx.String("output");
  if (output.empty()) return std::unexpected(TextFailure(T("CommandError: You must specify output file.")));
  const std::string session = ctx.Arg(0);
  // Untranslated on purpose: the hidden stream command prints this in English
  // in every locale (download and session show translate the same words).
  if (session.empty()) return std::unexpected(TextFailure("CommandError: You must specify session ID."));

  const OutputTarget target = LookUpOutput(output);
  Headers first;
  // With our own "Accept-Encoding" the request layer hands the body over
  // still compressed, which is what --gzip asks for.
  if (gzip) first.emplace_back("Accept-Encoding", "gzip");
  auto resp = ctx.send(TransferRequest(ctx, "%s/v3/events/stream", output, target, session, std::move(first)));
  if (!resp) return std::unexpected(RequestFailure(resp.error()));

  if ((*resp)->Status() != 200) {
    auto body = ReadBody(**resp);
    return std::unexpected(Failure{.text = std::string(ReasonPhrase((*resp)->Status())),
                                   .answer = body ? *body : body.error().text});
  }
  Result result = StreamBody(ctx, **resp, output, target);
  ctx.err() << "\n" << std::flush;
  return result;
}

Result events_download(Context& ctx) {
  const std::string output = ctx.String("output");
  if (output.empty()) return std::unexpected(TextFailure(T("CommandError: You must specify output file.")));
  const std::string session = ctx.Arg(0);
  if (session.empty()) return std::unexpected(TextFailure(T("CommandError: You must specify session ID.")));

  const OutputTarget target = LookUpOutput(output);
  auto resp = ctx.send(TransferRequest(ctx, "%s/v3/events/download", output, target, session));
  if (!resp) {
    // An address that cannot be read is returned as it is; a failed exchange
    // is written first, like the other failures of this command.
    if (resp.error().kind == RequestError::Kind::kBadAddress) return std::unexpected(RequestFailure(resp.error()));
    return std::unexpected(Reported(ctx, resp.error().text));
  }

  Response& r = **resp;
  if (r.Status() != 200) {
    const std::string reason(ReasonPhrase(r.Status()));
    auto body = ReadBody(r);
    if (!body) return std::unexpected(Reported(ctx, reason));
    ctx.out() << MessageDocument(*body);
    return std::unexpected(TextFailure(reason));
  }
  Result result = DownloadBody(ctx, r, output, target);
  ctx.err() << "\n" << std::flush;
  return result;
}

}  // namespace ob
