// Handlers of the stream and download commands: a session's events copied
// from the service into a file (continued when it exists) or onto standard
// output, chunk by chunk as they arrive.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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
// The ranges of the answer count plain bytes, so no compression is asked for
// unless the caller asks for it in `first`; the session and the local path
// go to the service's own address only.
Request TransferRequest(const Context& ctx, std::string_view path, const std::string& output,
                        const OutputTarget& target, const std::string& session, Headers first = {}) {
  Request req{"GET", Fill(path, {ctx.session.endpoint}), std::nullopt, std::move(first), ctx.session.token,
              ctx.session.space};
  req.compress = false;
  req.user_data = true;
  req.origin_only = {"SESSIONID", "OUTPUT"};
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

// The destination of the data, opened when the first byte arrives: standard
// output, the file locked at the look-up, or a new file.
std::expected<std::unique_ptr<Sink>, std::string> OpenDestination(Context& ctx, const std::string& output,
                                                                   OutputTarget& target) {
  if (target.to_stdout) return StreamSink(ctx.out());
  if (target.file) return std::move(target.file);
  auto opened = OpenOutputFile(*ctx.files, output);
  if (!opened) return std::unexpected(opened.error());
  return std::move(opened->sink);
}

// What a 200 answer proves about the bytes it brings, and what the file must
// hold at the end. Data is appended only where the answer proves it starts at
// the file's end: a resume whose start is not stated, a range that cannot be
// read or does not add up, or two ranges, refuse the body before a byte of it
// is written.
struct Continuation {
  std::int64_t existing = 0;   // bytes already there
  std::int64_t expected = -1;  // bytes the body must bring; -1: not stated
  std::int64_t complete = -1;  // bytes of the whole data; -1: not stated
  std::string refusal;         // set: no byte of the body may be written

  // Whether the file already holds the whole data: then a refusal stands
  // only if data comes, and an empty body is the answer expected.
  bool Whole() const { return complete >= 0 && existing >= complete; }
  // The refusal to report before anything is shown or written.
  std::optional<std::string> RefusedAtOnce() const {
    if (refusal.empty() || Whole()) return std::nullopt;
    return refusal;
  }
};

// `counted`: the bytes written are the plain data the range counts (not so
// for a compressed stream kept compressed).
Continuation CheckContinuation(const Response& resp, const OutputTarget& target, bool counted) {
  Continuation c;
  c.existing = target.to_stdout ? 0 : target.size;
  const std::vector<std::string> values = resp.HeaderValues("Content-Range");
  const ContentRange range = ParseContentRange(values.empty() ? std::string() : values.front());
  const bool stated = range.total.kind == RangeTotal::Kind::kStated && range.total.total > 0;
  if (stated) c.complete = range.total.total;
  using Positions = ContentRange::Positions;
  if (values.size() > 1 || range.positions == Positions::kUnreadable) {
    std::string all;
    for (const std::string& value : values) all += (all.empty() ? "" : ", ") + value;
    c.refusal = Fill(T("The service sent a range that does not add up (%s); the file was left unchanged."), {all});
  } else if (range.positions == Positions::kStated && range.first != c.existing) {
    c.refusal =
        Fill(T("The service sent the data from byte %s, but the file already holds %s bytes; the file was left unchanged."),
             {std::to_string(range.first), std::to_string(c.existing)});
  } else if (range.positions == Positions::kStated) {
    c.expected = range.Length();
  } else if (c.existing > 0) {
    c.refusal = Fill(
        T("The service did not say from which byte it sent the data, but the file already holds %s bytes; the file was left unchanged."),
        {std::to_string(c.existing)});
  } else if (stated) {
    c.expected = range.total.total;
  }
  if (!counted) c.expected = c.complete = -1;
  return c;
}

// Copies the body into the destination `open` gives when the first byte
// arrives, counting each written chunk with `counted`: nothing when the
// continuation refuses the body, no more than the bytes expected, and
// success only when the data is whole where its size is known. Fewer bytes
// are a failure that keeps those written, so that the next run continues
// after them. The error is the message to show.
std::expected<void, std::string> CopyBody(Response& resp, const Continuation& c, const OutputTarget& target,
                                          auto open, auto counted) {
  std::unique_ptr<Sink> sink;
  std::string chunk;
  std::int64_t received = 0;
  auto close = [&]() -> std::expected<void, std::string> {
    if (!sink) return {};
    return std::exchange(sink, nullptr)->Close();
  };
  while (true) {
    auto more = resp.Read(chunk);
    if (!more) {
      (void)close();
      std::string text = resp.Failed(more.error());
      if (received > 0 && !target.to_stdout) {
        text += Fill(T("; the %s bytes received were kept, run the same command again to continue"),
                     {std::to_string(received)});
      }
      return std::unexpected(text);
    }
    if (!*more) break;
    if (chunk.empty()) continue;
    if (!c.refusal.empty()) return std::unexpected(c.refusal);
    if (!sink) {
      auto opened = open();
      if (!opened) return std::unexpected(opened.error());
      sink = std::move(*opened);
    }
    std::string_view piece = chunk;
    const bool too_much = c.expected >= 0 && static_cast<std::int64_t>(piece.size()) > c.expected - received;
    if (too_much) piece = piece.substr(0, static_cast<std::size_t>(c.expected - received));
    if (!piece.empty()) {
      if (auto written = sink->Write(piece); !written) return written;
      received += static_cast<std::int64_t>(piece.size());
      counted(static_cast<std::int64_t>(piece.size()));
    }
    if (too_much) {
      (void)close();
      return std::unexpected(resp.Failed(
          Fill(T("the service sent more than the %s bytes it stated; only those were written"),
               {std::to_string(c.expected)})));
    }
  }
  // No data came to a file already whole: it stays as it was.
  if (!c.refusal.empty()) return {};
  const bool whole = c.complete < 0 || c.Whole() || received >= c.complete - c.existing;
  if (!sink) {
    // An empty body still makes the file, as a run with data would.
    auto opened = open();
    if (!opened) return std::unexpected(opened.error());
    sink = std::move(*opened);
  }
  if (auto closed = close(); !closed) return closed;
  if (c.expected >= 0 && received < c.expected) {
    return std::unexpected(resp.Failed(
        Fill(T("the connection ended after %s of %s bytes; run the same command again to continue"),
             {std::to_string(received), std::to_string(c.expected)})));
  }
  if (!whole) {
    // An answer that honestly covers only part of the data.
    return std::unexpected(resp.Failed(
        Fill(T("the answer ended at byte %s of %s; run the same command again to continue"),
             {std::to_string(c.existing + received), std::to_string(c.complete)})));
  }
  return {};
}

// Whether the body is handed over as the service coded it, so that its bytes
// are not the plain bytes its range counts.
bool KeptCoded(const Response& resp, bool asked_raw) {
  if (!asked_raw) return false;
  const std::string coding = resp.Header("Content-Encoding");
  return !coding.empty() && coding != "identity";
}

Result StreamBody(Context& ctx, Response& resp, const std::string& output, OutputTarget& target, bool gzip) {
  if (!target.to_stdout) {
    ctx.err() << Fill(target.exists ? "Start stream process appending to file %s"
                                    : "Start stream process writing to file %s",
                      {EscapeControls(output)})
              << std::flush;
  }
  const Continuation continuation = CheckContinuation(resp, target, !KeptCoded(resp, gzip));
  if (auto refused = continuation.RefusedAtOnce()) return std::unexpected(TextFailure(EscapeControls(*refused)));
  auto copied = CopyBody(resp, continuation, target, [&] { return OpenDestination(ctx, output, target); },
                         [](std::int64_t) {});
  if (!copied) return std::unexpected(TextFailure(EscapeControls(copied.error())));
  return {};
}

// Most download failures are written by the handler and then returned, so
// that the parser shows them a second time.
Failure Reported(Context& ctx, std::string text) {
  text = EscapeControls(text);
  ctx.err() << text << std::flush;
  return TextFailure(std::move(text));
}

Result DownloadBody(Context& ctx, Response& resp, const std::string& output, OutputTarget& target) {
  const RangeTotal range = ParseRangeTotal(resp.Header("Content-Range"));
  if (range.kind == RangeTotal::Kind::kInvalid) {
    return std::unexpected(Reported(ctx, std::string(ReasonPhrase(resp.Status()))));
  }
  if (range.kind == RangeTotal::Kind::kStated && range.total <= 0) {
    ctx.out() << T("No events. \n");
    return {};
  }
  if (resp.Header("Content-Type") == "text/plain") {
    ShownBody body = ReadShownBody(resp);
    if (body.error) return std::unexpected(RequestFailure(*body.error));
    ctx.out() << MessageDocument(body.text);
    return {};
  }

  const Continuation continuation = CheckContinuation(resp, target, true);
  if (auto refused = continuation.RefusedAtOnce()) return std::unexpected(Reported(ctx, *refused));
  const std::int64_t display_total = DisplayTotal(range.total, target.size);
  Progress progress(ctx.err(), display_total, ctx.io.err_is_terminal);
  // The display never counts past its total, whatever the service sends.
  std::int64_t shown = 0;
  auto count = [&](std::int64_t n) {
    if (display_total > 0) n = std::min(n, display_total - shown);
    shown += n;
    if (n > 0) progress.Add(n);
  };
  auto copied = CopyBody(resp, continuation, target, [&] { return OpenDestination(ctx, output, target); }, count);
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

  auto target = LookUpOutput(*ctx.files, output);
  if (!target) return std::unexpected(TextFailure(EscapeControls(target.error())));
  // The service would read "SIZE" as a place in the plain data, not in the
  // compressed bytes the file holds.
  if (gzip && target->size > 0) {
    return std::unexpected(TextFailure(EscapeControls(Fill(
        T("The file %s already holds data, and a compressed stream cannot continue it; name a new file, or remove this one first."),
        {output}))));
  }
  Headers first;
  // With our own "Accept-Encoding" the request layer hands the body over
  // still compressed, which is what --gzip asks for.
  if (gzip) first.emplace_back("Accept-Encoding", "gzip");
  auto resp = ctx.send(TransferRequest(ctx, "%s/v3/events/stream", output, *target, session, std::move(first)));
  if (!resp) return std::unexpected(RequestFailure(resp.error()));

  if ((*resp)->Status() != 200) {
    // Only the reason phrase is shown: the body is left unread.
    return std::unexpected(Failure{FailureKind::kService, std::string(ReasonPhrase((*resp)->Status()))});
  }
  Result result = StreamBody(ctx, **resp, output, *target, gzip);
  ctx.err() << "\n" << std::flush;
  return result;
}

Result events_download(Context& ctx) {
  const std::string output = ctx.String("output");
  if (output.empty()) return std::unexpected(TextFailure(T("CommandError: You must specify output file.")));
  const std::string session = ctx.Arg(0);
  if (session.empty()) return std::unexpected(TextFailure(T("CommandError: You must specify session ID.")));

  auto target = LookUpOutput(*ctx.files, output);
  if (!target) return std::unexpected(Reported(ctx, target.error()));
  auto resp = ctx.send(TransferRequest(ctx, "%s/v3/events/download", output, *target, session));
  if (!resp) {
    // An address that cannot be read is returned as it is; a failed exchange
    // is written first, like the other failures of this command.
    if (resp.error().kind == RequestError::Kind::kBadAddress) return std::unexpected(RequestFailure(resp.error()));
    return std::unexpected(Reported(ctx, resp.error().text));
  }

  Response& r = **resp;
  if (r.Status() != 200) {
    const std::string reason(ReasonPhrase(r.Status()));
    ShownBody body = ReadShownBody(r);
    if (body.error) return std::unexpected(Reported(ctx, reason));
    ctx.out() << MessageDocument(body.text);
    return std::unexpected(TextFailure(reason));
  }
  Result result = DownloadBody(ctx, r, output, *target);
  ctx.err() << "\n" << std::flush;
  return result;
}

}  // namespace ob
