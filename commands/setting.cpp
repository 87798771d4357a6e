// setting create: sends a provider's settings file to the service unchanged.
#include "commands/setting.h"

#include <ostream>

#include "commands/events_request.h"
#include "commands/read_file.h"
#include "i18n/i18n.h"
#include "util/format.h"

namespace ob {

Result setting_create(Context& ctx) {
  std::string path = ctx.String("file");
  if (path.empty())
    return std::unexpected(CommandError(T("CommandError: You must provide service provider settings file.")));
  auto data = ReadWholeFile(path);
  if (!data) return std::unexpected(ErrorList({Fill(T("Parsing your settings file (%s) error"), {path})}));
  auto resp = SendToService("POST", "/v2/setting", std::move(*data));
  if (!resp) return std::unexpected(resp.error());
  if ((*resp)->Status() != 200) return std::unexpected(BodyFailure((*resp)->ReadAll()));
  ctx.out() << T("Success") << "\n";
  return {};
}

}  // namespace ob
