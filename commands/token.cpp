// The token group: create, list and delete the tokens of the upstream
// service named by OB_SERVICE_NAME.
#include <ostream>

#include "commands/cells.h"
#include "commands/command.h"
#include "commands/service_request.h"
#include "commands/upstream_service.h"
#include "i18n/i18n.h"
#include "util/jsons/jsons.h"
#include "util/jsons/stream.h"
#include "util/table.h"

namespace ob {

namespace {

Result token_create(Context& ctx) {
  if (auto name = RequireServiceName(); !name) return std::unexpected(name.error());
  jsons::JsonObj token;
  {
    // Only 201 means the token was created.
    auto body = ReadAnswer(SendToService(ctx, "POST", "/v3/tokens", {}, ServiceHeader()), 201);
    if (!body) return std::unexpected(body.error());
    token = ParseAnswer(*body).GetJsonObj("token");
  }  // the answer's text is released before the table is built
  std::string name_h = T("Name"), value_h = T("Value");
  Table table = NewTable({name_h, value_h});
  for (const auto& [key, value] : token.members()) {
    TableRow row;
    row.emplace(name_h, key);
    row.emplace(value_h, value);
    table.AddRow(std::move(row));
  }
  table.Print(ctx.out());
  return {};
}

Result token_list(Context& ctx) {
  if (auto name = RequireServiceName(); !name) return std::unexpected(name.error());
  auto resp = ExpectStatus(SendToService(ctx, "GET", "/v3/tokens", {}, ServiceHeader()));
  if (!resp) return std::unexpected(resp.error());
  const std::vector<std::string> headers = {T("Id"), T("Value")};
  Table table = NewTable(headers);
  // A record that is not an object, or lacks a member, shows empty cells.
  auto add = [&](jsons::Value record) {
    TableRow row;
    row.emplace(headers[0], TakeMember(record, "id"));
    row.emplace(headers[1], TakeMember(record, "value"));
    table.AddRow(std::move(row));
  };
  AnswerPieces pieces(**resp);
  if (!jsons::StreamList([&](std::string& p) { return pieces.Next(p); }, "tokens", [&] { table = NewTable(headers); },
                         add)) {
    table = NewTable(headers);
  }
  if (pieces.Error()) return std::unexpected(*pieces.Error());
  table.Print(ctx.out());
  return {};
}

Result token_delete(Context& ctx) {
  if (auto name = RequireServiceName(); !name) return std::unexpected(name.error());
  std::string id = ctx.Arg(0);
  if (id.empty()) return std::unexpected(TextFailure(T("CommandError: You must specify token Id.")));
  auto resp = ExpectStatus(SendToService(ctx, "DELETE", "/v3/tokens/" + id, {}, ServiceHeader()));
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
