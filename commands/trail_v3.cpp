// trail (version 3, administrator): sends a CADF or Kong events file for the
// upstream service named by OB_SERVICE_NAME.
#include <algorithm>
#include <ostream>

#include "commands/command.h"
#include "commands/file_io.h"
#include "commands/service_request.h"
#include "commands/upstream_service.h"
#include "i18n/i18n.h"
#include "util/ascii.h"

namespace ob {

namespace {

Result trail_v3_send(Context& ctx) {
  // Only the check counts here: the returned name is dropped, and ServiceHeader reads the same
  // session field again when the request is built.
  if (auto name = RequireServiceName(ctx); !name) return std::unexpected(name.error());
  std::string type = ctx.String("type");
  if (type.empty()) return std::unexpected(InputFailure(T("CommandError: You must provide events format.")));
  // Lowered before the check, so "CADF" and "Kong" are accepted too; past the check the value is
  // exactly "cadf" or "kong", which lets the path be chosen below by one comparison.
  type = Lower(type);
  if (type != "cadf" && type != "kong")
    return std::unexpected(
        InputFailure(T("CommandError: Wrong events format, you must specify cadf or kong format.")));
  auto body = ReadFileFlag(ctx, T("CommandError: You must provide service events file."),
                           T("Parsing your log events file (%s) error"));
  if (!body) return std::unexpected(std::move(body.error()));

  // Both resources answer 201 when the events were taken.
  auto resp = ExpectStatus(
      SendToService(ctx, "POST", type == "kong" ? "/v3/kongtrail" : "/v3/trail", std::move(*body), ServiceHeader(ctx)), 201);
  // Returning here keeps Success from being printed for a failed request.
  if (!resp) return std::unexpected(resp.error());
  ctx.out() << T("Success") << "\n";
  return {};
}

}  // namespace

std::vector<Command> trail_v3_commands() {
  // Unlike version 2, the group has no send subcommand; its own handler sends. The handler looks
  // the format up as "type", so that flag name must change in both places.
  return {Command{.name = "trail",
                  .usage = T("Send serialized events to stashwick through Orbalog"),
                  .flags = {Flag{"type, t", T("Specify Upstream Service events `FORMAT` [cadf|kong]")},
                            Flag{"file, f", T("Specify Upstream Service events `FILE`(PATH/filename)")}},
                  .handler = trail_v3_send}};
}

}  // namespace ob
