// The send function the handlers get in the plugin: DoRequest with what the
// environment says of trusted roots and proxies, its warnings written once.
#pragma once

#include "commands/command.h"
#include "platform/env.h"

namespace ob {

// What the client takes from the environment read at start-up.
ClientEnvironment ClientSettings(const platform::Environment& env);

// DoRequest with `env`'s settings. The warnings a request brings back (with
// its response or its failure) are written to `io.err` the first time only.
SendFunction ServiceSender(const platform::Environment& env, const Streams& io);

}  // namespace ob
