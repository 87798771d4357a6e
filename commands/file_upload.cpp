/*
 * Runs an upload as a chain of read, POST, status check and success message, where the first step
 * to fail ends the command with its failure.
 */
#include "commands/file_upload.h"

#include <ostream>

#include "commands/file_io.h"
#include "commands/service_request.h"
#include "i18n/i18n.h"

namespace ob {

Result SendFileUnchanged(Context& ctx, const FileUpload& upload) {
  auto data = ReadFileFlag(ctx, T(upload.missing_flag), T(upload.unreadable));
  if (!data) return std::unexpected(std::move(data.error()));
  // The bytes are moved into the request; data is not used afterwards.
  auto resp = ExpectStatusShowingBody(SendToService(ctx, "POST", std::string(upload.resource), std::move(*data)));
  if (!resp) return std::unexpected(resp.error());
  ctx.out() << T("Success") << "\n";
  return {};
}

}  // namespace ob
