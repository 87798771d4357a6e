// Handlers of the event commands status, delete and option (stream and
// download live in transfer.cpp).
#include "commands/events.h"

#include <ostream>

#include "commands/events_cells.h"
#include "commands/events_confirm.h"
#include "commands/service_request.h"
#include "i18n/i18n.h"
#include "util/jsons/jsons.h"
#include "util/reindent.h"
#include "util/table.h"

namespace ob {

Result events_status(Context& ctx) {
  // The dates go to the service as typed; it alone judges them.
  jsons::JsonObj query = jsons::JsonObj::Empty();
  query.Set("start", ctx.String("start"));
  query.Set("end", ctx.String("end"));
  query.Set("AtAccountLevel", ctx.Bool("at-account-level"));
  auto resp = SendToService("GET", "/v3/events", query.Dump());
  if (!resp) return std::unexpected(resp.error());
  std::string body = (*resp)->ReadAll();
  if ((*resp)->Status() != 200) return std::unexpected(StatusFailure((*resp)->Status()));

  jsons::List days = ParseAnswer(body).GetSlice("LogStatus");
  if (days.empty()) {
    ctx.out() << "No events.\n";
    return {};
  }
  Table table = NewTable({"Date", "Count", "Size", "Searchable"});
  for (const jsons::Value& day : days)
    table.AddRow({{"Date", TextCell(day, "Date")},
                  {"Count", NumberCell(day, "Count")},
                  {"Size", TruncatedCell(day, "Size")},
                  {"Searchable", TextCell(day, "Searchable")}});
  table.Print(ctx.out());
  return {};
}

Result events_delete(Context& ctx) {
  std::string start = ctx.String("start"), end = ctx.String("end");
  jsons::JsonObj range = jsons::JsonObj::Empty();
  range.Set("start", start);
  range.Set("end", end);
  ctx.out() << "Are you sure to delete Orbalog events from " << start << " to " << end
            << " in current space? [y/N] " << std::flush;
  if (!Confirmed(ctx.in())) {
    ctx.out() << "Events deleting cancelled.\n";
    return {};
  }
  auto resp = SendToService("DELETE", "/v3/events", range.Dump());
  if (!resp) return std::unexpected(resp.error());
  std::string body = (*resp)->ReadAll();
  if ((*resp)->Status() != 200) return std::unexpected(StatusFailure((*resp)->Status()));

  // The service answers in plain text when the range holds nothing.
  if (body.find("No logs") != std::string::npos) {
    ctx.out() << "No events to delete.\n";
    return {};
  }
  ctx.out() << T("Deleted successfully") << "\n" << Reindent(body) << "\n";
  return {};
}

Result events_option(Context& ctx) {
  jsons::JsonObj query = jsons::JsonObj::Empty();
  query.Set("AtAccountLevel", ctx.Bool("at-account-level"));
  // Only a retention the user typed is sent (and makes it a change); the
  // default exists for the help page alone.
  std::string method = "GET";
  if (ctx.IsSet("retention")) {
    query.Set("Retention", ctx.Int64("retention"));
    method = "PUT";
  }
  auto resp = SendToService(method, "/v3/events/retention", query.Dump());
  if (!resp) return std::unexpected(resp.error());
  std::string body = (*resp)->ReadAll();
  if ((*resp)->Status() != 200) return std::unexpected(StatusFailure((*resp)->Status()));

  std::string space_h = T("SpaceId"), retention_h = T("retention");
  Table table = NewTable({space_h, retention_h});
  for (const jsons::Value& entry : ParseAnswer(body).GetSlice("LogStatus"))
    table.AddRow({{space_h, TextCell(entry, "SpaceId")}, {retention_h, NumberCell(entry, "retention")}});
  table.Print(ctx.out());
  return {};
}

}  // namespace ob
