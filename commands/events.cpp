// The event commands (version 3): registration of all five, and the
// handlers of status, delete and option (stream and download are in
// events_transfer.cpp).

#include <ostream>

#include "commands/answer_tables.h"
#include "commands/cells.h"
#include "commands/command.h"
#include "commands/confirm.h"
#include "commands/json_output.h"
#include "commands/events_transfer.h"
#include "commands/range_flags.h"
#include "commands/service_request.h"
#include "i18n/i18n.h"
#include "util/jsons/jsons.h"

namespace ob {

namespace {

Result events_status(Context& ctx) {
  // The dates go to the service as typed; it alone judges them.
  jsons::JsonObj query = jsons::JsonObj::Empty();
  query.Set("start", ctx.String("start"));
  query.Set("end", ctx.String("end"));
  query.Set("AtAccountLevel", ctx.Bool("at-account-level"));
  // A year of days can be long: each day becomes its row as it arrives. An
  // answer that is not one JSON object holds no days.
  return PrintStreamedList(ctx, ExpectStatus(SendToService(ctx, "GET", "/v3/events", query.Dump())), "LogStatus",
                           {{"Date", TextOf("Date")},
                            {"Count", NumberOf("Count")},
                            {"Size", TruncatedOf("Size")},
                            {"Searchable", TextOf("Searchable")}},
                           "No events.\n");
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
  // Deep nesting makes the layout far longer than the answer: it is written
  // as it is made.
  ctx.out() << T("Deleted successfully") << "\n";
  WriteEchoedAnswer(ctx, body);
  ctx.out() << "\n";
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
  return PrintStreamedList(ctx, ExpectStatus(SendToService(ctx, method, "/v3/events/retention", query.Dump())),
                           "LogStatus", {{T("SpaceId"), TextOf("SpaceId")}, {T("retention"), NumberOf("retention")}});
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
