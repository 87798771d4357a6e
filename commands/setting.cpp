// The setting group (version 2); its create command sends a provider's
// settings file to the service unchanged.

#include "commands/command.h"
#include "commands/file_upload.h"
#include "i18n/i18n.h"

namespace ob {

namespace {

Result setting_create(Context& ctx) {
  return SendFileUnchanged(ctx, {"/v2/setting", "CommandError: You must provide service provider settings file.",
                                 "Parsing your settings file (%s) error"});
}

}  // namespace

std::vector<Command> setting_commands() {
  return {Command{.name = "setting",
                  .usage = T("Manage Service Providers' settings"),
                  .subcommands = {Command{
                      .name = "create",
                      .usage = T("Create a new setting for Service Provider"),
                      .flags = {Flag{"file, f", T("Specify service provider setting `FILE`(PATH/filename)")}},
                      .handler = setting_create}}}};
}

}  // namespace ob
