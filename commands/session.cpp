// The session group (version 3): create, delete, list, show.

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "commands/cells.h"
#include "commands/command.h"
#include "commands/confirm.h"
#include "commands/member_table.h"
#include "commands/range_flags.h"
#include "commands/service_request.h"
#include "i18n/i18n.h"
#include "util/jsons/jsons.h"
#include "util/jsons/stream.h"
#include "util/table.h"

namespace ob {

namespace {
Failure NoSessionId() { return TextFailure(T("CommandError: You must specify session ID.")); }
Result session_create(Context& ctx) {
  std::string start = ctx.String("start");
  if (start.empty()) return std::unexpected(TextFailure(T("CommandError: You must specify start time.")));
  std::string end = ctx.String("end");
  if (end.empty()) return std::unexpected(TextFailure(T("CommandError: You must specify end time.")));
  jsons::JsonObj range = jsons::JsonObj::Empty();
  range.Set("start", start);
  range.Set("end", end);
  range.Set("AtAccountLevel", ctx.Bool("at-account-level"));
  auto resp = ExpectStatus(SendToService(ctx, "POST", "/v3/sessions", range.Dump()));
  if (!resp) return std::unexpected(resp.error());
  AnswerPieces pieces(**resp);
  // The headers of this table stay English in every locale.
  Table table = StreamedMemberTable([&](std::string& p) { return pieces.Next(p); }, "Name", "Value");
  if (pieces.Error()) return std::unexpected(*pieces.Error());
  table.Print(ctx.out());
  return {};
}

Result session_delete(Context& ctx) {
  std::string id = ctx.Arg(0);
  if (id.empty()) return std::unexpected(NoSessionId());
  ctx.out() << "Are you sure to delete session with ID " << id << " ? [y/N] " << std::flush;
  if (!Confirmed(ctx.in())) {
    ctx.out() << "Session deleting cancelled.\n";
    return {};
  }
  auto resp = ExpectStatus(SendToService(ctx, "DELETE", "/v3/sessions/" + id));
  if (!resp) return std::unexpected(resp.error());
  ctx.out() << "The session with ID " << id << " has been deleted successfully.\n";
  return {};
}

Result session_list(Context& ctx) {
  auto resp = ExpectStatus(SendToService(ctx, "GET", "/v3/sessions"));
  if (!resp) return std::unexpected(resp.error());

  // Rows are keyed by the translated headers so every cell stays under its
  // header in every locale.
  static constexpr const char* kKeys[] = {"id", "space", "username", "create-time", "access-time"};
  const std::vector<std::string> headers = {T("Id"), T("Space"), T("Username"), T("Create-time"),
                                            T("Access-time")};
  // The list can be long: it is read as it arrives, each record becoming its
  // row at once, so that neither the whole answer nor all its records are
  // ever held. An answer cut short is a failure, not a shorter table.
  Table table = NewTable(headers);
  AnswerPieces pieces(**resp);
  auto next = [&](std::string& piece) { return pieces.Next(piece); };
  auto restart = [&] { table = NewTable(headers); };
  auto add = [&](jsons::Value record) {
    TableRow row;
    for (std::size_t i = 0; i < std::size(kKeys); ++i) row.emplace(headers[i], TextCell(record, kKeys[i]));
    table.AddRow(std::move(row));
  };
  // An answer that is not one JSON object shows no sessions.
  if (!jsons::StreamList(next, "SessionStatus", restart, add)) table = NewTable(headers);
  if (pieces.Error()) return std::unexpected(*pieces.Error());
  table.Print(ctx.out());
  return {};
}

Result session_show(Context& ctx) {
  std::string id = ctx.Arg(0);
  if (id.empty()) return std::unexpected(NoSessionId());
  auto resp = ExpectStatus(SendToService(ctx, "GET", "/v3/sessions/" + id));
  if (!resp) return std::unexpected(resp.error());
  // A session can be large: its members are read as they arrive.
  AnswerPieces pieces(**resp);
  Table table = StreamedMemberTable([&](std::string& p) { return pieces.Next(p); }, T("Name"), T("Value"));
  if (pieces.Error()) return std::unexpected(*pieces.Error());
  table.Print(ctx.out());
  return {};
}

}  // namespace

std::vector<Command> session_commands() {
  const StartupDates& dates = Dates();
  Command create{.name = "create",
                 .usage = T("Create a new session"),
                 .flags = {StartFlag(dates.today), EndFlag(dates.today), AccountScopeFlag()},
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
  return {Command{.name = "session", .usage = T("Manage sessions"), .subcommands = {create, remove, list, show}}};
}

}  // namespace ob
