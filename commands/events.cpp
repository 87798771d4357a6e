// The event commands (version 3): registration of all five, and the
// handlers of status, delete and option (stream and download are in
// events_transfer.cpp).

#include <ostream>

#include "commands/cells.h"
#include "commands/command.h"
#include "commands/confirm.h"
#include "commands/events_transfer.h"
#include "commands/range_flags.h"
#include "commands/service_request.h"
#include "i18n/i18n.h"
#include "util/jsons/jsons.h"
#include "util/jsons/stream.h"
#include "util/reindent.h"
#include "util/table.h"

namespace ob {

namespace {

Result events_status(Context& ctx) {
  // The dates go to the service as typed; it alone judges them.
  jsons::JsonObj query = jsons::JsonObj::Empty();
  query.Set("start", ctx.String("start"));
  query.Set("end", ctx.String("end"));
  query.Set("AtAccountLevel", ctx.Bool("at-account-level"));
  auto resp = ExpectStatus(SendToService(ctx, "GET", "/v3/events", query.Dump()));
  if (!resp) return std::unexpected(resp.error());

  // A year of days can be long: each day becomes its row as it arrives.
  const std::vector<std::string> headers = {"Date", "Count", "Size", "Searchable"};
  Table table = NewTable(headers);
  std::size_t rows = 0;
  auto restart = [&] {
    table = NewTable(headers);
    rows = 0;
  };
  auto add = [&](jsons::Value day) {
    // Built member by member: a row written as a list of pairs would copy
    // its texts (see Table::AddRow).
    TableRow row;
    row.emplace("Date", TextCell(day, "Date"));
    row.emplace("Count", NumberCell(day, "Count"));
    row.emplace("Size", TruncatedCell(day, "Size"));
    row.emplace("Searchable", TextCell(day, "Searchable"));
    table.AddRow(std::move(row));
    ++rows;
  };
  AnswerPieces pieces(**resp);
  // An answer that is not one JSON object holds no days.
  const bool whole = jsons::StreamList([&](std::string& p) { return pieces.Next(p); }, "LogStatus", restart, add);
  if (pieces.Error()) return std::unexpected(*pieces.Error());
  if (!whole || rows == 0) {
    ctx.out() << "No events.\n";
    return {};
  }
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
  auto answer = ReadAnswer(SendToService(ctx, "DELETE", "/v3/events", range.Dump()));
  if (!answer) return std::unexpected(answer.error());
  const std::string& body = *answer;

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
  auto resp = ExpectStatus(SendToService(ctx, method, "/v3/events/retention", query.Dump()));
  if (!resp) return std::unexpected(resp.error());

  const std::vector<std::string> headers = {T("SpaceId"), T("retention")};
  Table table = NewTable(headers);
  auto restart = [&] { table = NewTable(headers); };
  auto add = [&](jsons::Value entry) {
    TableRow row;
    row.emplace(headers[0], TextCell(entry, "SpaceId"));
    row.emplace(headers[1], NumberCell(entry, "retention"));
    table.AddRow(std::move(row));
  };
  AnswerPieces pieces(**resp);
  if (!jsons::StreamList([&](std::string& p) { return pieces.Next(p); }, "LogStatus", restart, add)) {
    table = NewTable(headers);
  }
  if (pieces.Error()) return std::unexpected(*pieces.Error());
  table.Print(ctx.out());
  return {};
}

}  // namespace

std::vector<Command> events_commands() {
  const StartupDates& dates = Dates();
  Flag output{"output, o", T("output file"), FlagKind::Text, "-"};
  std::vector<Command> cmds;
  cmds.push_back(Command{.name = "status",
                         .usage = T("View Orbalog events status"),
                         .flags = {StartFlag(dates.thirteen_back), EndFlag(dates.today), AccountScopeFlag()},
                         .handler = events_status});
  cmds.push_back(Command{.name = "delete",
                         .usage = T("Delete Orbalog events"),
                         .flags = {StartFlag(dates.today), EndFlag(dates.today)},
                         .handler = events_delete});
  cmds.push_back(Command{.name = "stream",
                         .usage = T("Return gzip event stream in format json"),
                         .args_usage = "<session id>",
                         .flags = {output, Flag{"gzip", T("gzip compressed stream"), FlagKind::Bool}},
                         .handler = events_stream,
                         .hidden = true});
  cmds.push_back(Command{.name = "download",
                         .usage = T("Download Orbalog logs to local"),
                         .args_usage = "<Session ID>",
                         .flags = {output},
                         .handler = events_download});
  cmds.push_back(Command{
      .name = "option",
      .usage = T("Orbalog events options such as log retention"),
      .flags = {Flag{"retention, r", T("retention days"), FlagKind::Int64, "", 30},
                Flag{"at-account-level, a", T("at account level or not"), FlagKind::Bool}},
      .handler = events_option});
  return cmds;
}

}  // namespace ob
