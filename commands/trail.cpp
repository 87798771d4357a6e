// The trail group (version 2); its send command sends a file of log events
// to the service unchanged.

#include "commands/command.h"
#include "commands/file_upload.h"
#include "i18n/i18n.h"

namespace ob {

namespace {

Result trail_send(Context& ctx) {
  return SendFileUnchanged(ctx, {"/v2/trail", "CommandError: You must provide service log events file.",
                                 "Parsing your log file (%s) error"});
}

}  // namespace

std::vector<Command> trail_commands() {
  return {Command{.name = "trail",
                  .usage = T("Manage Upstream Service Log Events"),
                  .subcommands = {Command{
                      .name = "send",
                      .usage = T("Send Upstream Service Log Events"),
                      .flags = {Flag{"file, f", T("Specify Upstream Service log events `FILE`(PATH/filename)")}},
                      .handler = trail_send}}}};
}

}  // namespace ob
