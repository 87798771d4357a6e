#include "client/escape.h"
#include "commands/file_upload.h"

#include <ostream>

#include "commands/file_io.h"
#include "commands/service_request.h"
#include "i18n/i18n.h"
#include "util/format.h"

namespace ob {

Result SendFileUnchanged(Context& ctx, const FileUpload& upload) {
  std::string path = ctx.String("file");
  if (path.empty()) return std::unexpected(TextFailure(T(upload.missing_flag)));
  // The reason a file cannot be read is not shown, only its path.
  auto data = ReadWholeFile(*ctx.files, path);
  if (!data) return std::unexpected(TextFailure(Fill(T(upload.unreadable), {EscapeControls(path)})));
  auto resp = ExpectStatusShowingBody(SendToService(ctx, "POST", std::string(upload.resource), std::move(*data)));
  if (!resp) return std::unexpected(resp.error());
  ctx.out() << T("Success") << "\n";
  return {};
}

}  // namespace ob
