// Handlers of the profile commands on the service: create, delete, list and
// show registrations of upstream services.
#include "commands/profile.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <ostream>

#include "commands/events_cells.h"
#include "commands/file_upload.h"
#include "commands/service_request.h"
#include "i18n/i18n.h"
#include "util/format.h"
#include "util/jsons/jsons.h"
#include "util/table.h"
#include "util/timefmt.h"

namespace ob {

namespace {

Failure NoRegistration() { return CommandError(T("CommandError: You must provide id or name of registered service.")); }

// "created_at" holds milliseconds since 1970; the fraction and then the
// milliseconds are dropped toward zero and the second is shown in the local
// zone. A registration without a number there, or with one beyond what a
// time can hold, shows an empty cell.
std::string CreatedAt(const jsons::Value& registration) {
  auto [ms, found] = jsons::GetNumber(registration, "created_at");
  if (!found || !std::isfinite(ms)) return {};
  double whole = std::trunc(ms);
  constexpr double kTwo63 = 9223372036854775808.0;
  if (whole >= kTwo63 || whole < -kTwo63) return {};
  return FormatLocalTime(static_cast<std::int64_t>(whole) / 1000);
}

}  // namespace

// The file goes to the service as it lies on disk; profile validate is the
// command that checks it.
Result profile_create(Context& ctx) {
  return SendFileUnchanged(ctx, {"/v2/access", "CommandError: You must provide service profile file.",
                                 "Parsing your profile file (%s) error"});
}

Result profile_delete(Context& ctx) {
  std::string id = ctx.Arg(0);
  if (id.empty()) return std::unexpected(NoRegistration());
  auto resp = SendToService("DELETE", "/v2/access/" + id);
  if (!resp) return std::unexpected(resp.error());
  if ((*resp)->Status() != 200) return std::unexpected(BodyFailure((*resp)->ReadAll()));
  ctx.out() << T("Deleted successfully") << "\n";
  return {};
}

Result profile_list(Context& ctx) {
  auto resp = SendToService("GET", "/v2/access");
  if (!resp) return std::unexpected(resp.error());
  std::string body = (*resp)->ReadAll();
  if ((*resp)->Status() != 200) return std::unexpected(BodyFailure(body));

  // Rows are keyed by the translated headers so every cell stays under its
  // header in every locale. An entry that is not an object, or a member that
  // is missing or of another type, gives empty cells.
  static constexpr const char* kKeys[] = {"id", "name", "request_host", "upstream_url"};
  const std::string headers[] = {T("Id"), T("Name"), T("Request_host"), T("Upstream_url"), T("Created_at")};
  Table table = NewTable({std::begin(headers), std::end(headers)});
  jsons::List registrations = ParseAnswer(body).GetSlice("data");
  for (const jsons::Value& r : registrations) {
    TableRow row;
    for (std::size_t i = 0; i < std::size(kKeys); ++i) row.emplace(headers[i], TextCell(r, kKeys[i]));
    row.emplace(headers[4], CreatedAt(r));
    table.AddRow(row);
  }
  table.Print(ctx.out());
  return {};
}

Result profile_show(Context& ctx) {
  std::string id = ctx.Arg(0);
  if (id.empty()) return std::unexpected(NoRegistration());
  auto resp = SendToService("GET", "/v2/access/" + id);
  if (!resp) return std::unexpected(resp.error());
  std::string body = (*resp)->ReadAll();
  if ((*resp)->Status() != 200) return std::unexpected(BodyFailure(body));

  jsons::JsonObj registration = ParseAnswer(body);
  std::string created = CreatedAt(jsons::Value(registration));
  // "property" and "value" have no catalogue entry: they read the same in
  // every locale, while the property names are translated.
  const std::string property = T("property"), value = T("value");
  Table table = NewTable({property, value});
  static constexpr std::pair<const char*, const char*> kRows[] = {
      {"Id", "id"}, {"Name", "name"}, {"Request_host", "request_host"}, {"Upstream_url", "upstream_url"}};
  for (const auto& [label, key] : kRows) table.AddRow({{property, T(label)}, {value, registration.Get(key)}});
  table.AddRow({{property, T("Created_at")}, {value, created}});
  table.Print(ctx.out());
  return {};
}

}  // namespace ob
