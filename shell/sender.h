// The send function the handlers get in the plugin: DoRequest with what the
// environment says of trusted roots and proxies, its warnings written once,
// and the trace CF_TRACE asks for.
#pragma once

#include "commands/command.h"
#include "platform/env.h"
#include "platform/file_system.h"

namespace ob {

// What the client takes from the environment read at start-up.
ClientEnvironment ClientSettings(const platform::Environment& env);

// DoRequest with `env`'s settings. The warnings a request brings back (with
// its response or its failure) are written to `io.err` the first time only.
// With CF_TRACE "true" (in any case) each exchange is traced on `io.err`;
// with a path, appended to that file (created for its owner alone, when the
// first request is traced; one that cannot be opened is a warning on
// `io.err`, and the command goes on untraced); "false" or unset: no trace.
// The trace hides `session`'s token, the administrator token and a proxy's
// password.
SendFunction ServiceSender(const platform::Environment& env, const Streams& io, const Session& session,
                           platform::Files& files);

}  // namespace ob
