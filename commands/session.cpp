// The session group (version 3): create, delete, list, show.

#include <ostream>
#include <string>
#include <vector>

#include "commands/answer_tables.h"
#include "commands/cells.h"
#include "commands/command.h"
#include "commands/confirm.h"
#include "commands/range_flags.h"
#include "commands/service_request.h"
#include "i18n/i18n.h"
#include "util/jsons/jsons.h"

namespace ob {

namespace {
// Implements the four session commands and the table that registers them. Each handler checks its
// input first and returns a failure before anything is sent; then it builds the path or body,
// sends it and requires status 200. Create, list and show hand the open response to a streaming
// printer, while delete asks for confirmation and prints a fixed message.
Failure NoSessionId() { return InputFailure(T("CommandError: You must specify session ID.")); }
Result session_create(Context& ctx) {
  std::string start = ctx.String("start");
  // Only emptiness is checked here; the text of a date goes to the service as typed.
  if (start.empty()) return std::unexpected(InputFailure(T("CommandError: You must specify start time.")));
  std::string end = ctx.String("end");
  if (end.empty()) return std::unexpected(InputFailure(T("CommandError: You must specify end time.")));
  jsons::JsonObj range = jsons::JsonObj::Empty();
  range.Set("start", start);
  range.Set("end", end);
  // Sent in every case, as false when the flag is not given. The key's capitals differ from those
  // of start and end and are part of the request body.
  range.Set("AtAccountLevel", ctx.Bool("at-account-level"));
  // The headers of this table stay English in every locale.
  return PrintStreamedMembers(ctx, ExpectStatus(SendToService(ctx, "POST", "/v3/sessions", range.Dump())), "Name",
                              "Value");
}

Result session_delete(Context& ctx) {
  std::string id = ctx.Arg(0);
  // Tested before the prompt, so the user is never asked to confirm deleting a session without an
  // ID.
  if (id.empty()) return std::unexpected(NoSessionId());
  // The prompt has no newline, so it is flushed to be visible before the program waits for input.
  ctx.out() << "Are you sure to delete session with ID " << id << " ? [y/N] " << std::flush;
  // Declining is not an error: nothing is sent and the command ends successfully.
  if (!Confirmed(ctx.in())) {
    ctx.out() << "Session deleting cancelled.\n";
    return {};
  }
  auto resp = ExpectStatus(SendToService(ctx, "DELETE", "/v3/sessions/" + id));
  // The success message below is reached only after a 200; an answer of 204 would end here as a
  // failure.
  if (!resp) return std::unexpected(resp.error());
  ctx.out() << "The session with ID " << id << " has been deleted successfully.\n";
  return {};
}

// Each column pairs a translated heading with the record member it shows. The member names are the
// service's keys and must stay untranslated.
Result session_list(Context& ctx) {
  // The list can be long: each record becomes its row as it arrives. An
  // answer that is not one JSON object shows no sessions.
  return PrintStreamedList(ctx, ExpectStatus(SendToService(ctx, "GET", "/v3/sessions")), "SessionStatus",
                           {{T("Id"), TextOf("id")},
                            {T("Space"), TextOf("space")},
                            {T("Username"), TextOf("username")},
                            {T("Create-time"), TextOf("create-time")},
                            {T("Access-time"), TextOf("access-time")}});
}

Result session_show(Context& ctx) {
  std::string id = ctx.Arg(0);
  // With an empty ID the path would be just "/v3/sessions/", which names no single session.
  if (id.empty()) return std::unexpected(NoSessionId());
  // A session can be large: its members are read as they arrive.
  return PrintStreamedMembers(ctx, ExpectStatus(SendToService(ctx, "GET", "/v3/sessions/" + id)), T("Name"),
                              T("Value"));
}

}  // namespace

std::vector<Command> session_commands() {
  // Start and end both default to today, so create without flags asks for a range of one day. The
  // flags take their own copies of the date.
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
  // The group has no handler of its own, only subcommands, given here in the order create, delete,
  // list, show.
  return {Command{.name = "session", .usage = T("Manage sessions"), .subcommands = {create, remove, list, show}}};
}

}  // namespace ob
