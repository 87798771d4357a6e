/*
 * Turns a size-limited file read into either the bytes or a Failure whose text can be shown.
 * ReadFileFlag builds on ReadWholeFile, keeping the kind of its failure but replacing its text.
 */
#include "commands/file_io.h"

#include "client/escape.h"
#include "i18n/i18n.h"
#include "util/format.h"

namespace ob {

std::expected<std::string, Failure> ReadWholeFile(platform::Files& files, const std::string& path) {
  auto data = files.Read(path, kMaxInputBytes);
  // Moved out, since the contents may be as large as the limit and a copy would hold them twice.
  if (data) return std::move(*data);
  switch (data.error().kind) {
    case platform::FileError::Kind::kNotRegular:
      return std::unexpected(InputFailure(Fill(T("%s is not a regular file; it was not read."), {EscapeControls(path)})));
    case platform::FileError::Kind::kTooLarge:
      // The shift turns bytes into MiB: 1 << 30 shifted right by 20 is 1024.
      return std::unexpected(InputFailure(Fill(T("%s is larger than %s MiB; it was not read."),
                                               {EscapeControls(path), std::to_string(kMaxInputBytes >> 20)})));
    case platform::FileError::Kind::kAbsent:
    case platform::FileError::Kind::kNoFolder:
      return std::unexpected(Failure{FailureKind::kNotFound, EscapeControls(data.error().text)});
    case platform::FileError::Kind::kOther:
      break;
  }
  return std::unexpected(InputFailure(EscapeControls(data.error().text)));
}

std::expected<std::string, Failure> ReadFileFlag(const Context& ctx, std::string missing,
                                                 std::string_view unreadable) {
  const std::string path = ctx.String("file");
  if (path.empty()) return std::unexpected(InputFailure(std::move(missing)));
  auto data = ReadWholeFile(*ctx.files, path);
  // The kind is passed on, so a missing file stays kNotFound here too.
  if (!data) return std::unexpected(Failure{data.error().kind, Fill(unreadable, {EscapeControls(path)})});
  return data;
}

}  // namespace ob
