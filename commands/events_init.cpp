// Registration of the five event commands and their flags.
#include "commands/events.h"
#include "commands/registry.h"
#include "i18n/i18n.h"

namespace ob {

void init_events() {
  const StartupDates& dates = Dates();
  // Builds a fresh flag for each command, because the default differs: status starts at
  // `thirteen_back`, delete at `today`.
  auto start = [](std::string def) {
    return Flag{"start, s", T("start date, in format 2006-01-02"), FlagKind::Text, std::move(def)};
  };
  auto end = [](std::string def) {
    return Flag{"end, e", T("end date, in format 2006-01-02"), FlagKind::Text, std::move(def)};
  };
  // The status command's scope flag keeps its usage untranslated.
  Flag account{"at-account-level, a", "include entire account (default: current space only)", FlagKind::Bool};
  // Copied into both stream and download. Their handlers refuse an empty output name, so the "-"
  // default is what lets the flag be left out.
  Flag output{"output, o", T("output file"), FlagKind::Text, "-"};

  std::vector<Command> cmds;
  cmds.push_back(Command{.name = "status",
                         .usage = T("View Orbalog events status"),
                         .flags = {start(dates.thirteen_back), end(dates.today), account},
                         .handler = events_status});
  // Both dates default to the same day, so a delete without flags does not reach back as status
  // does.
  cmds.push_back(Command{.name = "delete",
                         .usage = T("Delete Orbalog events"),
                         .flags = {start(dates.today), end(dates.today)},
                         .handler = events_delete});
  // `args_usage` is only text: events_stream itself checks that the session argument is there. The
  // handler looks flags up as "output" and "gzip", so the first name in each list must stay in
  // step with it.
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
  // The empty string fills `text_default` so that 30 lands in `int_default`. The handler asks
  // whether the flag was typed, not what it holds, so typing 30 still sends a change.
  cmds.push_back(Command{
      .name = "option",
      .usage = T("Orbalog events options such as log retention"),
      .flags = {Flag{"retention, r", T("retention days"), FlagKind::Int64, "", 30},
                Flag{"at-account-level, a", T("at account level or not"), FlagKind::Bool}},
      .handler = events_option});
  // The whole list is handed over in one move; `cmds` is not to be used after it.
  V3CommandsAppend(std::move(cmds));
}

}  // namespace ob
