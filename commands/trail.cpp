// trail send, version 2: sends a file of log events to the service unchanged.
#include "commands/trail.h"

#include <ostream>

#include "commands/events_request.h"
#include "commands/read_file.h"
#include "i18n/i18n.h"
#include "util/format.h"

namespace ob {

Result trail_send(Context& ctx) {
  std::string path = ctx.String("file");
  if (path.empty()) return std::unexpected(CommandError(T("CommandError: You must provide service log events file.")));
  auto data = ReadWholeFile(path);
  if (!data) return std::unexpected(ErrorList({Fill(T("Parsing your log file (%s) error"), {path})}));
  auto resp = SendToService("POST", "/v2/trail", std::move(*data));
  if (!resp) return std::unexpected(resp.error());
  if ((*resp)->Status() != 200) return std::unexpected(BodyFailure((*resp)->ReadAll()));
  ctx.out() << T("Success") << "\n";
  return {};
}

}  // namespace ob
