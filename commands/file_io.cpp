#include "commands/file_io.h"

#include "i18n/i18n.h"
#include "util/format.h"

namespace ob {

std::expected<std::string, std::string> ReadWholeFile(platform::Files& files, const std::string& path) {
  auto data = files.Read(path);
  if (data) return std::move(*data);
  if (data.error().kind == platform::FileError::Kind::kNotRegular)
    return std::unexpected(Fill(T("%s is not a regular file; it was not read."), {path}));
  return std::unexpected(std::move(data.error().text));
}

}  // namespace ob
