// register: sends a registration file for the upstream service named by
// OB_SERVICE_NAME and echoes the service's answer as indented JSON.
#include "client/escape.h"
#include "commands/admin.h"

#include <ostream>

#include "commands/admin_common.h"
#include "commands/file_io.h"
#include "commands/service_request.h"
#include "i18n/i18n.h"
#include "util/format.h"
#include "util/reindent.h"

namespace ob {

Result service_register(Context& ctx) {
  if (auto name = RequireServiceName(); !name) return std::unexpected(name.error());
  std::string path = ctx.String("file");
  if (path.empty()) return std::unexpected(CommandError(T("CommandError: You must provide service registration file.")));
  auto body = ReadWholeFile(path);
  if (!body) return std::unexpected(ErrorList({Fill(T("Parsing your registration file (%s) error"), {EscapeControls(path)})}));

  auto resp = SendToService("POST", "/v3/registration", std::move(*body), ServiceHeader());
  if (!resp) return std::unexpected(resp.error());
  auto answer = ReadAnswer(**resp);
  if (!answer) return std::unexpected(answer.error());
  ctx.out() << T("Success") << "\n" << Reindent(*answer) << "\n";
  return {};
}

}  // namespace ob
