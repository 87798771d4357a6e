// Registration of the administrator commands: register, token, trail.
#include "commands/admin.h"
#include "commands/registry.h"
#include "commands/trail.h"
#include "i18n/i18n.h"

namespace ob {

// T is called while this runs, so the usage texts are the ones it gives at registration. The
// flag's name holds its long and short spelling together, "file, f".
void init_register() {
  V3CommandsAppend({Command{
      .name = "register",
      .usage = T("Manage Upstream Service registration"),
      .flags = {Flag{"file, f", T("Specify Upstream Service registration `FILE`(PATH/filename)")}},
      .handler = service_register}});
}

void init_token() {
  // The group has no handler of its own; the work is in the subcommands. Designated initializers
  // must keep the order in which Command declares its fields, or this does not compile.
  V3CommandsAppend({Command{
      .name = "token",
      .usage = T("Manage Upstream Service token"),
      .subcommands = {
          Command{.name = "create", .usage = T("Create a new token for Upstream Service"), .handler = token_create},
          Command{.name = "list", .usage = T("List the tokens of Upstream Service"), .handler = token_list},
          Command{.name = "delete",
                  .usage = T("Delete one token of Upstream Service"),
                  .args_usage = "<Token ID>",
                  .handler = token_delete},
      }}});
}

void init_trail_v3() {
  // "[cadf|kong]" is only help text: nothing in this entry limits the value of the type flag.
  V3CommandsAppend({Command{
      .name = "trail",
      .usage = T("Send serialized events to stashwick through Orbalog"),
      .flags = {Flag{"type, t", T("Specify Upstream Service events `FORMAT` [cadf|kong]")},
                Flag{"file, f", T("Specify Upstream Service events `FILE`(PATH/filename)")}},
      .handler = trail_v3_send}});
}

}  // namespace ob
