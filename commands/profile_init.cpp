// Registration of the version-2 groups: profile, setting, trail.
#include "commands/profile.h"
#include "commands/registry.h"
#include "commands/setting.h"
#include "commands/trail.h"
#include "i18n/i18n.h"

namespace ob {

// Adds the profile group with its five subcommands. Only validate and create work on a file, so
// they share one flag, whose long name is what profile_validate looks up with ctx.String("file").
// The delete and show handlers take the registration's id as their first argument instead, and
// list needs neither. The group itself has no handler.
void init_profile() {
  Flag file{"file, f", T("Specify service provider profile `FILE`(PATH/filename)")};
  V2CommandsAppend({Command{
      .name = "profile",
      .usage = T("Manage Upstream Service profiles"),
      .subcommands = {
          Command{.name = "validate",
                  .usage = T("Validate Service Profile Schema and generate json file"),
                  .flags = {file},
                  .handler = profile_validate},
          Command{.name = "create", .usage = T("Register upstream service"), .flags = {file}, .handler = profile_create},
          Command{.name = "delete", .usage = T("Delete upstream service"), .handler = profile_delete},
          Command{.name = "list", .usage = T("List the registered upstream service"), .handler = profile_list},
          Command{.name = "show", .usage = T("Show details of registered upstream service"), .handler = profile_show},
      }}});
}

// The flag is built in place because create is the only subcommand here. T runs during
// registration, not when help is printed.
void init_setting() {
  V2CommandsAppend({Command{
      .name = "setting",
      .usage = T("Manage Service Providers' settings"),
      .subcommands = {Command{.name = "create",
                              .usage = T("Create a new setting for Service Provider"),
                              .flags = {Flag{"file, f", T("Specify service provider setting `FILE`(PATH/filename)")}},
                              .handler = setting_create}}}});
}

// Same shape as the setting group: a single subcommand, send, holding both the file flag and the
// handler.
void init_trail() {
  V2CommandsAppend({Command{
      .name = "trail",
      .usage = T("Manage Upstream Service Log Events"),
      .subcommands = {Command{
          .name = "send",
          .usage = T("Send Upstream Service Log Events"),
          .flags = {Flag{"file, f", T("Specify Upstream Service log events `FILE`(PATH/filename)")}},
          .handler = trail_send}}}});
}

}  // namespace ob
