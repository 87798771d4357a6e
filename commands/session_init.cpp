// Registration of the session group.
#include "commands/registry.h"
#include "commands/session.h"
#include "i18n/i18n.h"

namespace ob {

// Builds the session group, with its flags and the handlers declared in commands/session.h, and
// passes it to V3CommandsAppend. Nothing is returned, so that last call is what gives the function
// its effect.
void init_session() {
  // The reference stays valid because Dates() returns a static object; its today value is copied
  // into both date flags as their default.
  const StartupDates& dates = Dates();
  Command create{
      .name = "create",
      .usage = T("Create a new session"),
      .flags = {Flag{"start, s", T("start date, in format 2006-01-02"), FlagKind::Text, dates.today},
                Flag{"end, e", T("end date, in format 2006-01-02"), FlagKind::Text, dates.today},
                Flag{"at-account-level, a", "include entire account (default: current space only)",
                     FlagKind::Bool}},
      .handler = session_create};
  Command remove{.name = "delete",
                 .usage = T("Delete one session"),
                 .args_usage = "<Session ID>",
                 .handler = session_delete};
  Command list{.name = "list", .usage = T("List active sessions and their IDs"), .handler = session_list};
  Command show{.name = "show",
               .usage = T("show the status of a single session"),
               .args_usage = "<Session ID>",
               .handler = session_show};
  // The argument is a list holding one command, the group; the four subcommands are copied into
  // it, so the locals may end with this function.
  V3CommandsAppend({Command{.name = "session",
                            .usage = T("Manage sessions"),
                            .subcommands = {create, remove, list, show}}});
}

}  // namespace ob
