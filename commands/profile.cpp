// The profile group (version 2): validate checks a profile file locally and
// writes the JSON form of a YAML profile beside it; create, delete, list and
// show manage the registrations of upstream services on the service.
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "client/escape.h"
#include "commands/answer_tables.h"
#include "commands/cells.h"
#include "commands/command.h"
#include "commands/json_output.h"
#include "commands/file_io.h"
#include "commands/file_upload.h"
#include "profile/doc.h"
#include "commands/service_request.h"
#include "i18n/i18n.h"
#include "util/ascii.h"
#include "util/format.h"
#include "util/jsons/jsons.h"

namespace ob {

namespace {

Failure NoRegistration() { return InputFailure(T("CommandError: You must provide id or name of registered service.")); }

// "created_at" holds milliseconds since 1970; the fraction and then the
// milliseconds are dropped toward zero and the second is shown in the local
// zone, as the context writes it. A registration without a number there, or
// with one beyond what a time can hold, shows an empty cell.
std::string CreatedAt(const Context& ctx, const jsons::Value& created_at) {
  if (!created_at.IsNumber()) return {};
  const double ms = created_at.AsNumber();
  if (!std::isfinite(ms)) return {};
  double whole = std::trunc(ms);
  constexpr double kTwo63 = 9223372036854775808.0;
  if (whole >= kTwo63 || whole < -kTwo63) return {};
  return ctx.local_time(static_cast<std::int64_t>(whole) / 1000);
}

// Created with rw-r--r-- (less what the umask takes away), or emptied and
// overwritten; an existing file keeps its permissions. The JSON form is
// written in pieces as it is made.
[[nodiscard]] Result WriteJsonFile(platform::Files& files, const std::string& path, const profile::Document& doc) {
  auto output = [](std::string text) { return std::unexpected(Failure{FailureKind::kOutput, EscapeControls(text)}); };
  auto file = files.OpenOutput(path, platform::OutputMode::kReplace);
  if (!file) return output(std::move(file.error().text));
  auto written = profile::WriteJson(doc, [&](std::string_view piece) { return (*file)->Write(piece); });
  if (!written) return output(std::move(written.error()));
  if (auto closed = (*file)->Close(); !closed) return output(std::move(closed.error()));
  return {};
}

// The validation message goes straight to standard error, one line for each
// failing member, rather than as one text through the failure: a profile of
// many broken members would otherwise hold a message far larger than the
// profile itself. What is printed is the same.
class LineReport {
 public:
  explicit LineReport(std::ostream& err) : err_(err) {}
  ~LineReport() { Flush(); }
  LineReport(const LineReport&) = delete;
  LineReport& operator=(const LineReport&) = delete;

  void Add(std::string_view line) {
    buffer_.append(line).push_back('\n');
    ++count_;
    if (buffer_.size() >= 64 * 1024) Flush();
  }
  std::size_t count() const { return count_; }
  void Flush() {
    err_ << buffer_;
    buffer_.clear();
  }

 private:
  std::ostream& err_;
  std::string buffer_;
  std::size_t count_ = 0;
};

Result profile_validate(Context& ctx) {
  std::string path = ctx.String("file");
  if (path.empty()) return std::unexpected(InputFailure(T("CommandError: You must provide service profile file.")));

  // The name must be exactly "<base>.<extension>": a second dot anywhere in
  // the path (also "./p.yaml") makes it unusable.
  std::size_t dot = path.find('.');
  if (dot == std::string::npos || path.find('.', dot + 1) != std::string::npos)
    return std::unexpected(InputFailure(Fill(T("Error: (%s) is not a valid file name."), {EscapeControls(path)})));
  std::string base = path.substr(0, dot);
  std::string ext = Lower(path.substr(dot + 1));

  auto text = ReadWholeFile(*ctx.files, path);
  if (!text) return std::unexpected(std::move(text.error()));

  // A file of any other kind (".yml" included) is not read: the profile
  // stays empty and fails on every required member.
  std::expected<profile::Document, std::string> read = profile::EmptyProfile();
  if (ext == "yaml" || ext == "json") {
    read = ext == "yaml" ? profile::ReadYaml(*text) : profile::ReadJson(*text);
    if (!read) return std::unexpected(InputFailure(read.error()));
  }
  text = std::string();
  const profile::Document& doc = *read;

  {
    LineReport report(ctx.err());
    profile::Validate(doc, [&](std::string_view line) { report.Add(line); });
    // Printed already: the failure carries no text of its own.
    if (report.count() > 0) return std::unexpected(ReportedFailure());
  }

  ctx.out() << "OK\n";
  if (ext == "yaml") {
    if (auto written = WriteJsonFile(*ctx.files, base + ".json", doc); !written) return written;
    ctx.out() << Fill(T("Validation passed to: %s.json\n"), {EscapeControls(base)});
    return {};
  }
  ctx.out() << T("Validatiton passed!") << "\n";
  return {};
}

// The file goes to the service as it lies on disk; profile validate is the
// command that checks it.
Result profile_create(Context& ctx) {
  return SendFileUnchanged(ctx, {"/v2/access", "CommandError: You must provide service profile file.",
                                 "Parsing your profile file (%s) error"});
}

Result profile_delete(Context& ctx) {
  std::string id = ctx.Arg(0);
  if (id.empty()) return std::unexpected(NoRegistration());
  auto resp = ExpectStatusShowingBody(SendToService(ctx, "DELETE", "/v2/access/" + id));
  if (!resp) return std::unexpected(resp.error());
  ctx.out() << T("Deleted successfully") << "\n";
  return {};
}

Result profile_list(Context& ctx) {
  // A failure shows the answer as it came; a 200 answer must arrive whole.
  // Each registration becomes its row as it arrives; an answer that is not
  // one JSON object shows none.
  return PrintStreamedList(ctx, ExpectStatusShowingBody(SendToService(ctx, "GET", "/v2/access")), "data",
                           {{T("Id"), TextOf("id")},
                            {T("Name"), TextOf("name")},
                            {T("Request_host"), TextOf("request_host")},
                            {T("Upstream_url"), TextOf("upstream_url")},
                            {T("Created_at"), {"created_at", [&ctx](jsons::Value& created_at) {
                                                  return jsons::Value(CreatedAt(ctx, created_at));
                                                }}}});
}

Result profile_show(Context& ctx) {
  std::string id = ctx.Arg(0);
  if (id.empty()) return std::unexpected(NoRegistration());
  auto resp = ExpectStatusShowingBody(SendToService(ctx, "GET", "/v2/access/" + id));
  if (!resp) return std::unexpected(resp.error());
  if (ctx.output == OutputFormat::kJson) return PrintJsonObject(ctx, **resp);
  // "property" and "value" have no catalogue entry: they read the same in
  // every locale, while the property names are translated. An answer that is
  // not one JSON object shows empty values.
  return PrintObjectTable(ctx, **resp, T("property"), T("value"), [&ctx](jsons::Value& registration) {
    std::string created = CreatedAt(ctx, jsons::Get(registration, "created_at").first);
    static constexpr std::pair<const char*, const char*> kRows[] = {
        {"Id", "id"}, {"Name", "name"}, {"Request_host", "request_host"}, {"Upstream_url", "upstream_url"}};
    PairRows rows;
    for (const auto& [label, key] : kRows) rows.emplace_back(T(label), TakeMember(registration, key));
    rows.emplace_back(T("Created_at"), std::move(created));
    return rows;
  });
}

}  // namespace

std::vector<Command> profile_commands() {
  Flag file{"file, f", T("Specify service provider profile `FILE`(PATH/filename)")};
  return {Command{
      .name = "profile",
      .usage = T("Manage Upstream Service profiles"),
      .subcommands = {
          Command{.name = "validate",
                  .usage = T("Validate Service Profile Schema and generate json file"),
                  .flags = {file},
                  .handler = profile_validate},
          Command{.name = "create", .usage = T("Register upstream service"), .flags = {file}, .handler = profile_create},
          Command{.name = "delete", .usage = T("Delete upstream service"), .handler = profile_delete},
          Command{.name = "list", .usage = T("List the registered upstream service"), .handler = profile_list},
          Command{.name = "show", .usage = T("Show details of registered upstream service"), .handler = profile_show},
      }}};
}

}  // namespace ob
