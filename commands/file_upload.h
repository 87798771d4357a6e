// The version-2 commands that send a file unchanged (profile create,
// setting create, trail send) differ only in their texts and resource.
#pragma once

#include <string_view>

#include "commands/command.h"

namespace ob {

struct FileUpload {
  std::string_view resource;      // e.g. "/v2/setting"
  std::string_view missing_flag;  // message id when the file flag is empty
  std::string_view unreadable;    // message id with %s for the path
};

// Reads the "file" flag and the whole file, POSTs its bytes, prints
// T("Success") on 200; any other status is the body failure.
Result SendFileUnchanged(Context& ctx, const FileUpload& upload);

}  // namespace ob
