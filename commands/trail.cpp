// trail send, version 2: sends a file of log events to the service unchanged.
#include "commands/trail.h"

#include "commands/file_upload.h"

namespace ob {

Result trail_send(Context& ctx) {
  return SendFileUnchanged(ctx, {"/v2/trail", "CommandError: You must provide service log events file.",
                                 "Parsing your log file (%s) error"});
}

}  // namespace ob
