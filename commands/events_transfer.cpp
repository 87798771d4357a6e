// Handlers of the stream and download commands: a session's events copied
// from the service into a file (continued when it exists) or onto standard
// output, chunk by chunk as they arrive.
#include <algorithm>
#include <charconv>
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
#include "client/decoder.h"
#include "util/ascii.h"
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
// The writer escapes C0 controls; C1 controls (U+0080 to U+009F, which some
// terminals obey as ESC sequences) are escaped here the same way.
std::string MessageDocument(const std::string& body) {
  jsons::JsonObj doc = jsons::JsonObj::Empty();
  doc.Set("message", body);
  const std::string dumped = doc.Dump();
  std::string escaped;
  escaped.reserve(dumped.size());
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto c = static_cast<unsigned char>(dumped[i]);
    const auto next = i + 1 < dumped.size() ? static_cast<unsigned char>(dumped[i + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      static constexpr char kHex[] = "0123456789abcdef";
      escaped += "\\u00";
      escaped += kHex[next >> 4];
      escaped += kHex[next & 0x0F];
      ++i;
      continue;
    }
    escaped += dumped[i];
  }
  return Reindent(escaped) + "\n";
}

// The failure with the control characters of its text escaped: it names
// paths and quotes the service.
Failure Escaped(Failure failure) {
  failure.text = EscapeControls(failure.text);
  return failure;
}

// Where the command's own messages go: standard error when the data goes to
// standard output, so that the data stays data.
std::ostream& Messages(Context& ctx, const OutputTarget& target) {
  return target.data_on_stdout ? ctx.err() : ctx.out();
}

// The refusal of a file recorded for another session, before anything is
// asked or written.
std::optional<Failure> ForeignSession(const OutputTarget& target, const std::string& output,
                                      const std::string& session) {
  if (!target.record || target.record->session == session) return std::nullopt;
  return InputFailure(Fill(T("The file %s holds data of session %s, not of session %s; it was left unchanged. Name another file, or remove this one to start afresh."),
                           {output, target.record->session, session}));
}

// The service's answer cannot hold the data it claims to bring.
Failure WrongAnswer(std::string text) { return Failure{FailureKind::kService, std::move(text)}; }

// A write to the destination failed.
Failure Unwritten(std::string text) { return Failure{FailureKind::kOutput, std::move(text)}; }

// The destination of the data, opened when the first byte arrives: standard
// output, the file locked at the look-up, or a new file. A file gets its
// record before its first byte.
std::expected<std::unique_ptr<Sink>, Failure> OpenDestination(Context& ctx, const std::string& output,
                                                               OutputTarget& target, const SessionRecord& record) {
  if (target.to_stdout) return StreamSink(ctx.out());
  std::unique_ptr<Sink> sink;
  if (target.file) {
    sink = std::move(target.file);
  } else {
    auto opened = OpenOutputFile(*ctx.files, output);
    if (!opened) return std::unexpected(opened.error());
    sink = std::move(opened->sink);
  }
  SessionRecord kept = record;
  // A total stated once is not forgotten by an answer that states none.
  if (kept.total < 0 && target.record) kept.total = target.record->total;
  if (!target.record || *target.record != kept) {
    if (auto recorded = sink->Record(RecordText(kept)); !recorded) {
      return std::unexpected(Unwritten(std::move(recorded.error())));
    }
  }
  return sink;
}

// What a 200 answer proves about the bytes it brings, and what the file must
// hold at the end. Data is appended only where the answer proves it starts at
// the file's end: a resume whose start is not stated, a range that cannot be
// read or does not add up, a length that disagrees with the range, two
// ranges, a file longer than the whole data or recorded for another total,
// refuse the body before a byte of it is written. All counts are of the
// plain data.
struct Continuation {
  std::int64_t existing = 0;   // bytes already there
  std::int64_t expected = -1;  // bytes the body must bring; -1: not stated
  std::int64_t complete = -1;  // bytes of the whole data; -1: not stated
  std::int64_t total = -1;     // the total stated, for the record; -1: none
  std::optional<Failure> refusal;  // set: no byte of the body may be written
  bool refused_always = false; // the refusal stands even for a whole file

  // Whether the file already holds the whole data: then a refusal stands
  // only if data comes, and an empty body is the answer expected.
  bool Whole() const { return complete >= 0 && existing == complete; }
  // The refusal to report before anything is shown or written.
  std::optional<Failure> RefusedAtOnce() const {
    if (!refusal || (Whole() && !refused_always)) return std::nullopt;
    return refusal;
  }
};

// The body's content coding as named in its headers, "" for none.
std::string ContentCoding(const Response& resp) {
  std::string codings;
  for (const std::string& value : resp.HeaderValues("Content-Encoding")) {
    codings += (codings.empty() ? "" : ", ") + value;
  }
  return codings;
}

bool NoCoding(std::string_view coding) {
  std::string plain;
  for (char c : coding) {
    if (c != ' ' && c != '\t') plain += c;
  }
  return plain.empty() || EqualFold(plain, "identity");
}

Continuation CheckContinuation(const Response& resp, const OutputTarget& target, const std::string& output) {
  Continuation c;
  c.existing = target.to_stdout ? 0 : target.size;
  const std::vector<std::string> values = resp.HeaderValues("Content-Range");
  const ContentRange range = ParseContentRange(values.empty() ? std::string() : values.front());
  const bool stated = range.total.kind == RangeTotal::Kind::kStated && range.total.total > 0;
  if (stated) c.complete = c.total = range.total.total;
  using Positions = ContentRange::Positions;
  if (stated && target.record && target.record->total >= 0 && target.record->total != range.total.total) {
    c.refusal = InputFailure(Fill(T("The file %s was written for the %s bytes of session %s, but the service now states %s bytes; it was left unchanged. Remove it and run the command again to start afresh."),
                                  {output, std::to_string(target.record->total), target.record->session,
                                   std::to_string(range.total.total)}));
    c.refused_always = true;
  } else if (stated && c.existing > range.total.total) {
    c.refusal = InputFailure(Fill(T("The file %s holds %s bytes, more than the %s bytes of this session; it was left unchanged."),
                                  {output, std::to_string(c.existing), std::to_string(range.total.total)}));
    c.refused_always = true;
  } else if (values.size() > 1 || range.positions == Positions::kUnreadable) {
    std::string all;
    for (const std::string& value : values) all += (all.empty() ? "" : ", ") + value;
    c.refusal = WrongAnswer(Fill(T("The service sent a range that does not add up (%s); the file was left unchanged."), {all}));
  } else if (range.positions == Positions::kStated && range.first != c.existing) {
    c.refusal = WrongAnswer(
        Fill(T("The service sent the data from byte %s, but the file already holds %s bytes; the file was left unchanged."),
             {std::to_string(range.first), std::to_string(c.existing)}));
  } else if (range.positions == Positions::kStated) {
    c.expected = range.Length();
  } else if (c.existing > 0) {
    c.refusal = WrongAnswer(Fill(
        T("The service did not say from which byte it sent the data, but the file already holds %s bytes; the file was left unchanged."),
        {std::to_string(c.existing)}));
  } else if (stated) {
    c.expected = range.total.total;
  }
  // An uncoded body's length is known before its first byte: one that
  // disagrees with the range cannot hold the data the range names. A
  // chunked body's own framing decides its length, whatever Content-Length
  // says.
  const std::string length = resp.Header("Content-Length");
  std::int64_t sent = -1;
  if (!length.empty() && resp.Header("Transfer-Encoding").empty()) {
    const auto [ptr, ec] = std::from_chars(length.data(), length.data() + length.size(), sent);
    if (ec != std::errc() || ptr != length.data() + length.size()) sent = -1;
  }
  if (!c.refusal && c.expected >= 0 && sent >= 0 && sent != c.expected && NoCoding(ContentCoding(resp))) {
    c.refusal = WrongAnswer(Fill(T("The answer holds %s bytes, but its range (%s) holds %s; the file was left unchanged."),
                                 {std::to_string(sent), values.empty() ? std::string() : values.front(),
                                  std::to_string(c.expected)}));
  }
  return c;
}

// How a body is copied: whether a cut file can be continued by running again
// (not so for a compressed stream kept compressed), and the decoder that
// proves such a stream, whose decoded bytes are counted instead.
struct Copying {
  bool resumable = true;
  Decoder* proof = nullptr;
  std::string output;  // the file named in advice
};

// Copies the body into the destination `open` gives when the first byte
// arrives, counting each written chunk with `counted`: nothing when the
// continuation refuses the body, no chunk that runs past the bytes
// expected, and success only when the data is whole where its size is
// known. Fewer bytes are a failure that keeps those written, so that the
// next run continues after them. A read that fails is the network's
// failure, bytes that cannot be right the service's, a failed write the
// output's.
std::expected<void, Failure> CopyBody(Response& resp, const Continuation& c, const OutputTarget& target,
                                      const Copying& how, auto open, auto counted) {
  std::unique_ptr<Sink> sink;
  std::string chunk;
  std::string pending;  // coded bytes the proof has not used yet
  std::string scratch;
  std::int64_t received = 0;  // plain bytes
  std::int64_t written = 0;   // bytes written
  // The advice after a failure that kept `written` bytes.
  auto advice = [&]() -> std::string {
    if (written == 0 || target.to_stdout) return {};
    if (!how.resumable) {
      return Fill(T("; a compressed stream cannot be continued: remove %s and run the command again"),
                  {how.output});
    }
    return Fill(T("; the %s bytes received were kept, run the same command again to continue"),
                {std::to_string(written)});
  };
  // Closes the destination after a failure, whose kind stands: a failed
  // close is added to its text.
  auto fail = [&](Failure failure) -> std::expected<void, Failure> {
    if (sink) {
      if (auto closed = std::exchange(sink, nullptr)->Close(); !closed) {
        failure.text += "; " + closed.error();
        return std::unexpected(std::move(failure));
      }
    }
    failure.text += advice();
    return std::unexpected(std::move(failure));
  };
  while (true) {
    auto more = resp.Read(chunk);
    if (!more) return fail(Failure{FailureKind::kNetwork, resp.Failed(more.error())});
    if (!*more) break;
    if (chunk.empty()) continue;
    if (c.refusal) return std::unexpected(*c.refusal);
    std::int64_t plain = static_cast<std::int64_t>(chunk.size());
    if (how.proof != nullptr) {
      plain = 0;
      pending += chunk;
      while (!pending.empty()) {
        scratch.clear();
        const std::size_t before = pending.size();
        if (auto decoded = how.proof->Decode(pending, scratch, 64 * 1024); !decoded) {
          return fail(WrongAnswer(resp.Failed(decoded.error())));
        }
        plain += static_cast<std::int64_t>(scratch.size());
        if (scratch.empty() && pending.size() == before) break;
      }
    }
    if (c.expected >= 0 && plain > c.expected - received) {
      // Data that runs past its range proves the answer wrong, and so what
      // of it came before: the file is put back as it was.
      Failure over = WrongAnswer(resp.Failed(Fill(T("the service sent more than the %s bytes it stated"),
                                                  {std::to_string(c.expected)})));
      if (target.to_stdout) return fail(std::move(over));
      if (sink) {
        if (auto cut = sink->Truncate(c.existing); !cut) {
          over.text += "; " + cut.error();
          return fail(std::move(over));
        }
      }
      written = 0;
      over.text += T("; the file was put back as it was before this run");
      return fail(std::move(over));
    }
    if (!sink) {
      auto opened = open();
      if (!opened) return std::unexpected(std::move(opened.error()));
      sink = std::move(*opened);
    }
    if (auto wrote = sink->Write(chunk); !wrote) {
      // The failed write is the failure; closing after it can only repeat it.
      (void)std::exchange(sink, nullptr)->Close();
      return std::unexpected(Unwritten(std::move(wrote.error())));
    }
    received += plain;
    written += static_cast<std::int64_t>(chunk.size());
    counted(static_cast<std::int64_t>(chunk.size()));
  }
  // No data came to a file already whole: it stays as it was.
  if (c.refusal) return {};
  if (how.proof != nullptr) {
    if (auto ended = how.proof->Finish(); !ended) return fail(WrongAnswer(resp.Failed(ended.error())));
  }
  const bool whole = c.complete < 0 || c.Whole() || received >= c.complete - c.existing;
  if (!sink) {
    // An empty body still makes the file, as a run with data would.
    auto opened = open();
    if (!opened) return std::unexpected(std::move(opened.error()));
    sink = std::move(*opened);
  }
  if (auto closed = std::exchange(sink, nullptr)->Close(); !closed) {
    return std::unexpected(Unwritten(std::move(closed.error())));
  }
  if (how.proof != nullptr && ((c.expected >= 0 && received != c.expected) || !whole)) {
    return fail(WrongAnswer(resp.Failed(Fill(T("the compressed stream holds %s of the %s bytes stated"),
                                             {std::to_string(received),
                                              std::to_string(c.expected >= 0 ? c.expected : c.complete)}))));
  }
  if (c.expected >= 0 && received < c.expected) {
    return std::unexpected(Failure{FailureKind::kNetwork,
                                   resp.Failed(Fill(T("the connection ended after %s of %s bytes; run the same command again to continue"),
                                                    {std::to_string(received), std::to_string(c.expected)}))});
  }
  if (!whole) {
    // An answer that honestly covers only part of the data.
    return std::unexpected(WrongAnswer(resp.Failed(
        Fill(T("the answer ended at byte %s of %s; run the same command again to continue"),
             {std::to_string(c.existing + received), std::to_string(c.complete)}))));
  }
  return {};
}

Result StreamBody(Context& ctx, Response& resp, const std::string& output, OutputTarget& target,
                  const std::string& session, bool gzip) {
  if (!target.to_stdout) {
    ctx.err() << Fill(target.exists ? "Start stream process appending to file %s"
                                    : "Start stream process writing to file %s",
                      {EscapeControls(output)})
              << std::flush;
  }
  const Continuation continuation = CheckContinuation(resp, target, output);
  if (auto refused = continuation.RefusedAtOnce()) return std::unexpected(Escaped(std::move(*refused)));
  // A stream kept compressed is proven as it is written: decoded (and
  // dropped) to count its plain bytes and to check every member's trailer.
  Copying how{.output = output};
  std::unique_ptr<Decoder> proof;
  const std::string coding = ContentCoding(resp);
  if (gzip && !NoCoding(coding)) {
    auto decoder = Decoder::For(coding);
    if (!decoder) return std::unexpected(Escaped(WrongAnswer(resp.Failed(decoder.error()))));
    proof = std::move(*decoder);
    how.proof = proof.get();
    how.resumable = false;
  }
  const SessionRecord record{session, continuation.total};
  auto copied = CopyBody(resp, continuation, target, how,
                         [&] { return OpenDestination(ctx, output, target, record); }, [](std::int64_t) {});
  if (!copied) return std::unexpected(Escaped(std::move(copied.error())));
  return {};
}

// Most download failures are written by the handler and then returned, so
// that the parser shows them a second time.
Failure Reported(Context& ctx, Failure failure) {
  failure = Escaped(std::move(failure));
  ctx.err() << failure.text << std::flush;
  return failure;
}

Result DownloadBody(Context& ctx, Response& resp, const std::string& output, OutputTarget& target,
                    const std::string& session) {
  const RangeTotal range = ParseRangeTotal(resp.Header("Content-Range"));
  if (range.kind == RangeTotal::Kind::kInvalid) return std::unexpected(Reported(ctx, ReasonFailure(resp.Status())));
  if (range.kind == RangeTotal::Kind::kStated && range.total <= 0) {
    Messages(ctx, target) << T("No events. \n");
    return {};
  }
  if (resp.Header("Content-Type") == "text/plain") {
    ShownBody body = ReadShownBody(resp);
    if (body.error) return std::unexpected(RequestFailure(*body.error));
    Messages(ctx, target) << MessageDocument(body.text);
    return {};
  }

  const Continuation continuation = CheckContinuation(resp, target, output);
  if (auto refused = continuation.RefusedAtOnce()) return std::unexpected(Reported(ctx, std::move(*refused)));
  const SessionRecord record{session, continuation.total};
  auto open = [&] { return OpenDestination(ctx, output, target, record); };
  if (continuation.Whole()) {
    // Nothing is missing: no display, and the file is said to be whole.
    auto copied = CopyBody(resp, continuation, target, Copying{.output = output}, open, [](std::int64_t) {});
    if (!copied) return std::unexpected(Reported(ctx, copied.error()));
    Messages(ctx, target) << Fill(T("The file %s already holds all %s bytes of this session.\n"),
                                  {EscapeControls(output), std::to_string(continuation.complete)})
                          << "Download Successfully\n";
    return {};
  }
  const std::int64_t display_total = DisplayTotal(range.total, target.size);
  Progress progress(ctx.err(), display_total, ctx.io.err_is_terminal);
  // The display never counts past its total, whatever the service sends.
  std::int64_t shown = 0;
  auto count = [&](std::int64_t n) {
    if (display_total > 0) n = std::min(n, display_total - shown);
    shown += n;
    if (n > 0) progress.Add(n);
  };
  auto copied = CopyBody(resp, continuation, target, Copying{.output = output}, open, count);
  if (!copied) {
    progress.Abandon();
    return std::unexpected(Reported(ctx, copied.error()));
  }
  progress.Finish();
  // Data on standard output stays data: the line goes beside the progress.
  Messages(ctx, target) << "Download Successfully\n";
  return {};
}

}  // namespace

Result events_stream(Context& ctx) {
  const bool gzip = ctx.Bool("gzip");
  const std::string output = ctx.String("output");
  if (output.empty()) return std::unexpected(InputFailure(T("CommandError: You must specify output file.")));
  const std::string session = ctx.Arg(0);
  // Untranslated on purpose: the hidden stream command prints this in English
  // in every locale (download and session show translate the same words).
  if (session.empty()) return std::unexpected(InputFailure("CommandError: You must specify session ID."));

  auto target = LookUpOutput(*ctx.files, output);
  if (!target) return std::unexpected(Escaped(std::move(target.error())));
  // The service would read "SIZE" as a place in the plain data, not in the
  // compressed bytes the file holds.
  if (gzip && target->size > 0) {
    return std::unexpected(Escaped(InputFailure(Fill(
        T("The file %s already holds data, and a compressed stream cannot continue it; name a new file, or remove this one first."),
        {output}))));
  }
  if (auto foreign = ForeignSession(*target, output, session)) return std::unexpected(Escaped(std::move(*foreign)));
  Headers first;
  // With our own "Accept-Encoding" the request layer hands the body over
  // still compressed, which is what --gzip asks for.
  if (gzip) first.emplace_back("Accept-Encoding", "gzip");
  auto resp = ctx.send(TransferRequest(ctx, "%s/v3/events/stream", output, *target, session, std::move(first)));
  if (!resp) return std::unexpected(RequestFailure(resp.error()));

  // Only the reason phrase is shown: the body is left unread.
  if ((*resp)->Status() != 200) return std::unexpected(ReasonFailure((*resp)->Status()));
  Result result = StreamBody(ctx, **resp, output, *target, session, gzip);
  ctx.err() << "\n" << std::flush;
  return result;
}

Result events_download(Context& ctx) {
  const std::string output = ctx.String("output");
  if (output.empty()) return std::unexpected(InputFailure(T("CommandError: You must specify output file.")));
  const std::string session = ctx.Arg(0);
  if (session.empty()) return std::unexpected(InputFailure(T("CommandError: You must specify session ID.")));

  auto target = LookUpOutput(*ctx.files, output);
  // A folder that is not there is told once, before anything is asked.
  if (!target && target.error().kind == FailureKind::kNotFound) return std::unexpected(Escaped(std::move(target.error())));
  if (!target) return std::unexpected(Reported(ctx, std::move(target.error())));
  if (auto foreign = ForeignSession(*target, output, session)) return std::unexpected(Reported(ctx, std::move(*foreign)));
  auto resp = ctx.send(TransferRequest(ctx, "%s/v3/events/download", output, *target, session));
  if (!resp) {
    // An address that cannot be read is returned as it is; a failed exchange
    // is written first, like the other failures of this command.
    if (resp.error().kind == RequestError::Kind::kBadAddress) return std::unexpected(RequestFailure(resp.error()));
    return std::unexpected(Reported(ctx, RequestFailure(resp.error())));
  }

  Response& r = **resp;
  if (r.Status() != 200) {
    ShownBody body = ReadShownBody(r);
    if (body.error) return std::unexpected(Reported(ctx, ReasonFailure(r.Status())));
    Messages(ctx, *target) << MessageDocument(body.text);
    return std::unexpected(ReasonFailure(r.Status()));
  }
  Result result = DownloadBody(ctx, r, output, *target, session);
  ctx.err() << "\n" << std::flush;
  return result;
}

}  // namespace ob
