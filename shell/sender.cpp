/*
 * Builds the function through which handlers send their requests. A call runs DoRequest, writes
 * any warnings on the first occasion and hands the result back; when a trace is wanted, Traced
 * wraps that function. The warning flag and the trace file sit behind shared pointers, since they
 * must outlast ServiceSender. The error stream and `files` are held as plain pointers, so both
 * must outlive the returned function.
 */
#include "shell/sender.h"

#include <memory>
#include <ostream>

#include "client/escape.h"
#include "client/trace.h"
#include "i18n/i18n.h"
#include "util/ascii.h"
#include "util/format.h"

namespace ob {

namespace {

// CF_TRACE's file, opened when the first text arrives.
struct TraceFile {
  std::string path;
  platform::Files* files;
  std::ostream* err;
  bool opened = false;
  std::unique_ptr<platform::OutputFile> file;

  void Write(std::string_view text) {
    if (!opened) {
      // Set before the open is tried, so that a failed open is neither repeated nor reported again
      // by later writes.
      opened = true;
      auto open = files->OpenOutput(path, platform::OutputMode::kAppendPrivate);
      if (open) {
        file = std::move(*open);
      } else {
        *err << Fill(T("CF_TRACE: %s could not be opened for writing; no trace is written."), {EscapeControls(path)})
             << '\n';
        err->flush();
      }
    }
    // A trace that cannot be written is given up; the command goes on.
    if (file && !file->Write(text)) file.reset();
  }
};

// The token as the host gives it ("bearer abc"), and its last word alone.
std::vector<std::string> Secrets(const platform::Environment& env, const Session& session) {
  std::vector<std::string> secrets = ProxySecrets(env.proxy);
  secrets.push_back(session.token);
  if (std::size_t space = session.token.rfind(' '); space != std::string::npos) {
    secrets.push_back(session.token.substr(space + 1));
  }
  secrets.push_back(env.admin_token);
  return secrets;
}

}  // namespace

ClientEnvironment ClientSettings(const platform::Environment& env) {
  return ClientEnvironment{.cert_file = env.ssl_cert_file,
                           .cert_dir = env.ssl_cert_dir,
                           .openssl_conf = env.openssl_conf,
                           .proxy = env.proxy};
}

SendFunction ServiceSender(const platform::Environment& env, const Streams& io, const Session& session,
                           platform::Files& files) {
  // Shared, so that copies of the send function see one flag and do not repeat the warnings.
  auto told = std::make_shared<bool>(false);
  SendFunction send = [client = ClientSettings(env), err = io.err, told](Request req) {
    auto resp = DoRequest(std::move(req), client);
    const std::vector<std::string>& warnings = resp ? (*resp)->Warnings() : resp.error().warnings;
    // The same setting is left out of every request: once is enough.
    if (!*told && !warnings.empty()) {
      *told = true;
      for (const std::string& w : warnings) *err << w << '\n';
      err->flush();
    }
    return resp;
  };
  if (env.trace.empty() || EqualFold(env.trace, "false")) return send;
  Trace::Write write;
  if (EqualFold(env.trace, "true")) {
    write = [err = io.err](std::string_view text) {
      *err << text;
      err->flush();
    };
  } else {
    // TraceFile owns its file through a unique_ptr and cannot be copied; behind a shared pointer
    // the lambda can be, and its copies write to one open file.
    auto file = std::make_shared<TraceFile>(TraceFile{.path = env.trace, .files = &files, .err = io.err});
    write = [file](std::string_view text) { file->Write(text); };
  }
  // The secrets are collected once, from the session as it is now; a token set later would not be
  // among them.
  return Traced(std::move(send), std::make_shared<const Trace>(std::move(write), Secrets(env, session), TraceTimeNow));
}

}  // namespace ob
