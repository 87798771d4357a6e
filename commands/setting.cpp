// setting create: sends a provider's settings file to the service unchanged.
#include "commands/setting.h"

#include "commands/file_upload.h"

namespace ob {

Result setting_create(Context& ctx) {
  return SendFileUnchanged(ctx, {"/v2/setting", "CommandError: You must provide service provider settings file.",
                                 "Parsing your settings file (%s) error"});
}

}  // namespace ob
