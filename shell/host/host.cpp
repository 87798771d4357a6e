// The host operations as net/rpc calls: each dials, sends the request header
// and the argument, reads the response header and the reply, and closes.
#include "shell/host/host.h"

#include <thread>
#include <utility>

#include "shell/host/gob.h"

namespace ob::host {
namespace {

using gob::Kind;
using gob::TypeDef;
using gob::Value;

// The request header net/rpc puts before every argument.
std::int64_t DefineRequest(gob::Encoder& enc) {
  // Call fills in only ServiceMethod, so Seq stays at zero, the number the answer is later checked
  // against.
  return enc.Define(TypeDef::Struct("Request", {{"ServiceMethod", gob::kString}, {"Seq", gob::kUint}}));
}

// The metadata's types, with the field names the host decodes by.
std::int64_t DefineMetadata(gob::Encoder& enc) {
  // Definitions go from the inside out, because each one refers to the ids that Define returned
  // for the types in it: version and map first, then Usage, Command, the slice, and PluginMetadata
  // last.
  const std::int64_t version = enc.Define(
      TypeDef::Struct("VersionType", {{"Major", gob::kInt}, {"Minor", gob::kInt}, {"Build", gob::kInt}}));
  TypeDef options;
  options.kind = Kind::Map;
  options.name = "map[string]string";
  options.key = gob::kString;
  options.elem = gob::kString;
  const std::int64_t options_id = enc.Define(std::move(options));
  const std::int64_t usage =
      enc.Define(TypeDef::Struct("Usage", {{"Usage", gob::kString}, {"Options", options_id}}));
  const std::int64_t command = enc.Define(TypeDef::Struct("Command", {{"Name", gob::kString},
                                                             {"Alias", gob::kString},
                                                             {"HelpText", gob::kString},
                                                             {"UsageDetails", usage}}));
  TypeDef commands;
  commands.kind = Kind::Slice;
  commands.name = "[]Command";
  commands.elem = command;
  const std::int64_t commands_id = enc.Define(std::move(commands));
  return enc.Define(TypeDef::Struct("PluginMetadata", {{"Name", gob::kString},
                                              {"Version", version},
                                              {"LibraryVersion", version},
                                              {"MinCliVersion", version},
                                              {"Commands", commands_id}}));
}

// The member names repeat those DefineMetadata gives VersionType, so a rename has to be made in
// both. `field` names the struct inside its parent: 1.2.3 as "MinCliVersion" becomes that member
// with Major 1, Minor 2 and Build 3.
Value VersionValue(const VersionType& v, const char* field) {
  return Value::Struct({Value::Int(v.Major).Named("Major"), Value::Int(v.Minor).Named("Minor"),
                        Value::Int(v.Build).Named("Build")})
      .Named(field);
}

Value MetadataValue(const PluginMetadata& md) {
  std::vector<Value> commands;
  commands.reserve(md.Commands.size());
  for (const PluginCommand& c : md.Commands) {
    // The flat Usage text goes one level deeper, into a nested UsageDetails struct whose own
    // member is named Usage.
    commands.push_back(Value::Struct(
        {Value::String(c.Name).Named("Name"), Value::String(c.Alias).Named("Alias"),
         Value::String(c.HelpText).Named("HelpText"),
         Value::Struct({Value::String(c.Usage).Named("Usage")}).Named("UsageDetails")}));
  }
  return Value::Struct({Value::String(md.Name).Named("Name"), VersionValue(md.Version, "Version"),
                        VersionValue(md.LibraryVersion, "LibraryVersion"),
                        VersionValue(md.MinCliVersion, "MinCliVersion"),
                        Value::List(Kind::Slice, std::move(commands)).Named("Commands")});
}

std::string Unexpected(std::string_view method) {
  return std::string(method) + ": the host's answer has an unexpected type";
}

// A string member that may be absent (the zero value is not sent).
std::expected<std::string, std::string> StringMember(const Value* v, std::string_view method) {
  if (!v) return std::string();
  if (v->kind != Kind::String) return std::unexpected(Unexpected(method));
  return v->text;
}

// The Guid of an Organization{OrganizationFields} or Space{SpaceFields}.
std::expected<std::string, std::string> EmbeddedGuid(const Value& reply, const char* embedded,
                                                     std::string_view method) {
  // Two layers are opened: the reply struct, then the embedded one. A wrong kind at either is an
  // error, while a missing embedded struct or Guid gives an empty string, which checkLogin takes
  // as nothing targeted.
  if (reply.kind != Kind::Struct) return std::unexpected(Unexpected(method));
  const Value* fields = reply.Member(embedded);
  if (!fields) return std::string();
  if (fields->kind != Kind::Struct) return std::unexpected(Unexpected(method));
  return StringMember(fields->Member("Guid"), method);
}

// Takes the reply by value so that its text can be moved out. An error from Call passes through
// unchanged, as its text is already complete.
std::expected<std::string, std::string> StringReply(std::expected<Value, std::string> reply,
                                                    std::string_view method) {
  if (!reply) return std::unexpected(reply.error());
  if (reply->kind != Kind::String) return std::unexpected(Unexpected(method));
  return std::move(reply->text);
}

// The outer result tells whether the call worked, the bool what the host said. An answer of false
// is a success here, so callers have to test both.
std::expected<bool, std::string> BoolReply(std::expected<Value, std::string> reply,
                                           std::string_view method) {
  if (!reply) return std::unexpected(reply.error());
  if (reply->kind != Kind::Bool) return std::unexpected(Unexpected(method));
  return reply->flag;
}

}  // namespace

Connection::Connection(std::string port, std::chrono::milliseconds timeout, Dialer dial)
    : port_(std::move(port)), timeout_(timeout), dial_(std::move(dial)) {}

std::expected<void, std::string> Connection::Ping() {
  std::string error;
  // Each attempt gets a fresh deadline, so with the default timeout of 30 s the worst case is
  // about 5 times 30 s plus 4 pauses of 200 ms, 150.8 s in all.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto s = dial_(port_, std::chrono::steady_clock::now() + timeout_);
    // Reaching the host is enough: the link is dropped unused, and Call dials its own.
    if (s) return {};
    error = std::move(s.error());
  }
  return std::unexpected(error);
}

// Builds the whole request in memory, sends it over a fresh link, then decodes two messages: the
// response header and the reply. The reply is returned as it came, so the caller has to check its
// kind.
std::expected<Value, std::string> Connection::Call(std::string_view method,
                                                   const PluginMetadata* md) {
  const std::string name = "CliRpcCmd." + std::string(method);
  std::string request;
  {
    // Header and argument go through the same encoder into one buffer, header first. A failure
    // here returns before anything is dialled.
    gob::Encoder enc;
    const std::int64_t header = DefineRequest(enc);
    auto r =
        enc.Encode(header, Value::Struct({Value::String(name).Named("ServiceMethod")}), request);
    if (r) {
      // A null md means an operation without input, which sends a plain string as its argument.
      r = md ? enc.Encode(DefineMetadata(enc), MetadataValue(*md), request)
             : enc.Encode(gob::kString, Value::String(""), request);
    }
    if (!r) return std::unexpected(name + ": " + r.error());
  }

  // The deadline is set once, so sending and both reads share what connecting leaves of it.
  auto link = dial_(port_, std::chrono::steady_clock::now() + timeout_);
  if (!link) return std::unexpected(link.error());
  if (auto sent = (*link)->SendAll(request); !sent) {
    return std::unexpected(name + ": sending the call: " + sent.error());
  }

  // One decoder reads both messages, because a gob stream sends a type definition once and later
  // values rely on it.
  gob::Decoder dec(**link);
  // read_failed separates a broken or late connection from bytes that arrived but do not decode.
  auto fail = [&](const std::string& error) {
    if ((*link)->read_failed()) return name + ": reading the answer: " + error;
    return name + ": malformed answer from the host: " + error;
  };
  auto header = dec.Decode();
  if (!header) return std::unexpected(fail(header.error()));
  if (header->kind != Kind::Struct) return std::unexpected(Unexpected(name));
  auto error = StringMember(header->Member("Error"), name);
  if (!error) return std::unexpected(error.error());
  // The host answers an error with an empty reply, which is of no use.
  if (!error->empty()) return std::unexpected(std::move(*error));
  // gob leaves out zero fields, so a missing Seq counts as 0, the number of the only request on
  // this link. A Seq of 1, or one of another kind, is refused.
  if (const Value* seq = header->Member("Seq"); seq && (seq->kind != Kind::Uint || seq->u != 0)) {
    return std::unexpected(name + ": the host answered another call");
  }
  auto reply = dec.Decode();
  if (!reply) return std::unexpected(fail(reply.error()));
  return reply;
}

std::expected<bool, std::string> Connection::SetPluginMetadata(const PluginMetadata& md) {
  return BoolReply(Call("SetPluginMetadata", &md), "CliRpcCmd.SetPluginMetadata");
}

std::expected<std::string, std::string> Connection::ApiEndpoint() {
  return StringReply(Call("ApiEndpoint", nullptr), "CliRpcCmd.ApiEndpoint");
}

std::expected<bool, std::string> Connection::IsLoggedIn() {
  return BoolReply(Call("IsLoggedIn", nullptr), "CliRpcCmd.IsLoggedIn");
}

std::expected<std::string, std::string> Connection::GetCurrentOrgGuid() {
  auto reply = Call("GetCurrentOrg", nullptr);
  if (!reply) return std::unexpected(reply.error());
  return EmbeddedGuid(*reply, "OrganizationFields", "CliRpcCmd.GetCurrentOrg");
}

std::expected<std::string, std::string> Connection::GetCurrentSpaceGuid() {
  auto reply = Call("GetCurrentSpace", nullptr);
  if (!reply) return std::unexpected(reply.error());
  return EmbeddedGuid(*reply, "SpaceFields", "CliRpcCmd.GetCurrentSpace");
}

std::expected<std::string, std::string> Connection::AccessToken() {
  return StringReply(Call("AccessToken", nullptr), "CliRpcCmd.AccessToken");
}

}  // namespace ob::host
