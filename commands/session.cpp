// Handlers of the session group: create, delete, list, show.
#include "commands/session.h"

#include <iterator>

#include "commands/events_cells.h"
#include "commands/events_confirm.h"
#include "commands/events_request.h"
#include "commands/member_table.h"
#include "i18n/i18n.h"
#include "util/jsons/jsons.h"
#include "util/table.h"

namespace ob {

namespace {
Failure NoSessionId() { return CommandError(T("CommandError: You must specify session ID.")); }
}  // namespace

Result session_create(Context& ctx) {
  std::string start = ctx.String("start");
  if (start.empty()) return std::unexpected(CommandError(T("CommandError: You must specify start time.")));
  std::string end = ctx.String("end");
  if (end.empty()) return std::unexpected(CommandError(T("CommandError: You must specify end time.")));
  jsons::JsonObj range = jsons::JsonObj::Empty();
  range.Set("start", start);
  range.Set("end", end);
  range.Set("AtAccountLevel", ctx.Bool("at-account-level"));
  auto resp = SendToService("POST", "/v3/sessions", range.Dump());
  if (!resp) return std::unexpected(resp.error());
  std::string body = (*resp)->ReadAll();
  if ((*resp)->Status() != 200) return std::unexpected(StatusFailure((*resp)->Status()));
  // The headers of this table stay English in every locale.
  MemberTable(ParseAnswer(body), "Name", "Value").Print(ctx.out());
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
  auto resp = SendToService("DELETE", "/v3/sessions/" + id);
  if (!resp) return std::unexpected(resp.error());
  if ((*resp)->Status() != 200) return std::unexpected(StatusFailure((*resp)->Status()));
  ctx.out() << "The session with ID " << id << " has been deleted successfully.\n";
  return {};
}

Result session_list(Context& ctx) {
  auto resp = SendToService("GET", "/v3/sessions");
  if (!resp) return std::unexpected(resp.error());
  std::string body = (*resp)->ReadAll();
  if ((*resp)->Status() != 200) return std::unexpected(StatusFailure((*resp)->Status()));

  // Rows are keyed by the translated headers so every cell stays under its
  // header in every locale.
  static constexpr const char* kKeys[] = {"id", "space", "username", "create-time", "access-time"};
  const std::string headers[] = {T("Id"), T("Space"), T("Username"), T("Create-time"), T("Access-time")};
  Table table = NewTable({std::begin(headers), std::end(headers)});
  jsons::List sessions = ParseAnswer(body).GetSlice("SessionStatus");
  // A long list is held three times over (text, records, rows); each is let
  // go as soon as the next has been made from it.
  body = std::string();
  for (jsons::Value& record : sessions) {
    TableRow row;
    for (std::size_t i = 0; i < std::size(kKeys); ++i) row.emplace(headers[i], TextCell(record, kKeys[i]));
    table.AddRow(row);
    record = jsons::Value();
  }
  table.Print(ctx.out());
  return {};
}

Result session_show(Context& ctx) {
  std::string id = ctx.Arg(0);
  if (id.empty()) return std::unexpected(NoSessionId());
  auto resp = SendToService("GET", "/v3/sessions/" + id);
  if (!resp) return std::unexpected(resp.error());
  std::string body = (*resp)->ReadAll();
  if ((*resp)->Status() != 200) return std::unexpected(StatusFailure((*resp)->Status()));
  MemberTable(ParseAnswer(body), T("Name"), T("Value")).Print(ctx.out());
  return {};
}

}  // namespace ob
