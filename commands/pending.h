// Handlers of commands whose behaviour has not been built yet answer with
// this failure, so help and metadata can already list them.
#pragma once

#include "client/failure.h"

namespace ob {
inline Result NotAvailableYet() {
  return std::unexpected(PlainError("This command is not available yet in this build of the plugin."));
}
}  // namespace ob
