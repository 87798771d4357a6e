#include "commands/file_io.h"

#include "client/escape.h"
#include "i18n/i18n.h"
#include "util/format.h"

namespace ob {

std::expected<std::string, std::string> ReadWholeFile(platform::Files& files, const std::string& path) {
  auto data = files.Read(path, kMaxInputBytes);
  if (data) return std::move(*data);
  switch (data.error().kind) {
    case platform::FileError::Kind::kNotRegular:
      return std::unexpected(Fill(T("%s is not a regular file; it was not read."), {EscapeControls(path)}));
    case platform::FileError::Kind::kTooLarge:
      return std::unexpected(Fill(T("%s is larger than %s MiB; it was not read."),
                                  {EscapeControls(path), std::to_string(kMaxInputBytes >> 20)}));
    default:
      return std::unexpected(EscapeControls(data.error().text));
  }
}

}  // namespace ob
