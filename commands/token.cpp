// The token group: create, list and delete the tokens of the upstream
// service named by OB_SERVICE_NAME.
#include <ostream>

#include "commands/answer_tables.h"
#include "commands/cells.h"
#include "commands/command.h"
#include "commands/json_output.h"
#include "commands/service_request.h"
#include "commands/upstream_service.h"
#include "i18n/i18n.h"
#include "util/jsons/jsons.h"

namespace ob {

namespace {

Result token_create(Context& ctx) {
  if (auto name = RequireServiceName(ctx); !name) return std::unexpected(name.error());
  // Only 201 means the token was created.
  auto resp = ExpectStatus(SendToService(ctx, "POST", "/v3/tokens", {}, ServiceHeader(ctx)), 201);
  if (!resp) return std::unexpected(resp.error());
  if (ctx.output == OutputFormat::kJson) return PrintJsonObject(ctx, **resp, "token");
  // The members of "token", in key order; none when it is no object.
  return PrintObjectTable(ctx, **resp, T("Name"), T("Value"), [](jsons::Value& answer) {
    PairRows rows;
    jsons::Value token = jsons::GetMap(answer, "token").first;
    if (jsons::Members* members = token.MembersPtr()) {
      for (auto& [key, value] : *members) rows.emplace_back(key, std::move(value));
    }
    return rows;
  });
}

Result token_list(Context& ctx) {
  if (auto name = RequireServiceName(ctx); !name) return std::unexpected(name.error());
  // A record that is not an object, or lacks a member, shows empty cells.
  Sent sent = ExpectStatus(SendToService(ctx, "GET", "/v3/tokens", {}, ServiceHeader(ctx)));
  return PrintStreamedList(ctx, std::move(sent), "tokens", {{T("Id"), MemberOf("id")}, {T("Value"), MemberOf("value")}});
}

Result token_delete(Context& ctx) {
  if (auto name = RequireServiceName(ctx); !name) return std::unexpected(name.error());
  std::string id = ctx.Arg(0);
  if (id.empty()) return std::unexpected(InputFailure(T("CommandError: You must specify token Id.")));
  auto resp = ExpectStatus(SendToService(ctx, "DELETE", "/v3/tokens/" + id, {}, ServiceHeader(ctx)));
  if (!resp) return std::unexpected(resp.error());
  ctx.out() << T("Deleted successfully") << "\n";
  return {};
}

}  // namespace

std::vector<Command> token_commands() {
  return {Command{
      .name = "token",
      .usage = T("Manage Upstream Service token"),
      .subcommands = {
          Command{.name = "create", .usage = T("Create a new token for Upstream Service"), .handler = token_create},
          Command{.name = "list", .usage = T("List the tokens of Upstream Service"), .handler = token_list},
          Command{.name = "delete",
                  .usage = T("Delete one token of Upstream Service"),
                  .args_usage = "<Token ID>",
                  .handler = token_delete},
      }}};
}

}  // namespace ob
