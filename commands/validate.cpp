// profile validate: checks a profile file locally and writes the JSON form
// of a YAML profile beside it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "commands/profile.h"
#include "commands/profile_doc.h"
#include "commands/file_io.h"
#include "i18n/i18n.h"
#include "util/format.h"

namespace ob {

namespace {

// Created with rw-r--r-- (less what the umask takes away), or emptied and
// overwritten; an existing file keeps its permissions.
[[nodiscard]] std::expected<void, std::string> WriteWholeFile(const std::string& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected("open " + path + ": " + std::strerror(errno));
  if (auto written = WriteAll(fd, data, path); !written) {
    ::close(fd);
    return written;
  }
  if (::close(fd) != 0) return std::unexpected("close " + path + ": " + std::strerror(errno));
  return {};
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    if (!out.empty()) out += '\n';
    out += l;
  }
  return out;
}

}  // namespace

Result profile_validate(Context& ctx) {
  std::string path = ctx.String("file");
  if (path.empty()) return std::unexpected(CommandError(T("CommandError: You must provide service profile file.")));

  // The name must be exactly "<base>.<extension>": a second dot anywhere in
  // the path (also "./p.yaml") makes it unusable.
  std::size_t dot = path.find('.');
  if (dot == std::string::npos || path.find('.', dot + 1) != std::string::npos)
    return std::unexpected(ErrorList({Fill(T("Error: (%s) is not a valid file name."), {path})}));
  std::string base = path.substr(0, dot);
  std::string ext = Lower(path.substr(dot + 1));

  auto text = ReadWholeFile(path);
  if (!text) return std::unexpected(ErrorList({text.error()}));

  // A file of any other kind (".yml" included) is not read into the
  // profile, which then fails on every required member.
  profile::Profile p;
  if (ext == "yaml" || ext == "json") {
    auto read = ext == "yaml" ? profile::ReadYaml(*text) : profile::ReadJson(*text);
    if (!read) return std::unexpected(ErrorList({read.error()}));
    p = std::move(*read);
  }
  text = std::string();

  if (auto problems = profile::Validate(p); !problems.empty())
    return std::unexpected(ErrorList({Join(problems)}));

  ctx.out() << "OK\n";
  if (ext == "yaml") {
    if (auto written = WriteWholeFile(base + ".json", profile::WriteJson(p)); !written)
      return std::unexpected(ErrorList({written.error()}));
    ctx.out() << Fill(T("Validation passed to: %s.json\n"), {base});
    return {};
  }
  ctx.out() << T("Validatiton passed!") << "\n";
  return {};
}

}  // namespace ob
