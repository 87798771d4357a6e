// The upstream-service profile: its records, the YAML and JSON readers, the
// validator and the JSON form that profile validate writes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ob::profile {

// A list that may be absent: an absent or null list is nullopt, a list written
// as [] is an empty vector. The "required" rule tells the two apart.
template <class T>
using List = std::optional<std::vector<T>>;

// Lists of records keep null elements as nullopt, so that validation can
// report them by index.
template <class T>
using RecordList = List<std::optional<T>>;

using TextList = List<std::string>;

struct TargetUrl {
  std::string Url;
  TextList Path;
};

struct UAA {
  std::string Enable;
  TextList Skip_paths;
};

struct DistributionForwarder {
  std::string Vellum_db_url;
  std::string Vellum_token;
  std::string Openstack_url;
};

struct CertMap {
  std::string Certcrt;
  std::string Certkey;
};

struct HeaderToReplace {
  std::string Name;
  std::string Src;
  std::string Dst;
};

struct DataToReplace {
  std::string Src;
  std::string Dst;
};

struct RequestTransformer {
  RecordList<HeaderToReplace> Header_to_replace;
  TextList Header_to_remove;
  TextList Header_to_add;
};

struct ResponseTransformer {
  RecordList<HeaderToReplace> Header_to_replace;
  TextList Header_to_remove;
  TextList Header_to_add;
  RecordList<DataToReplace> Data_to_replace;
};

// Zero stands for a limit that is not set.
struct RateLimit {
  std::uint32_t Second = 0;
  std::uint32_t Minute = 0;
  std::uint32_t Hour = 0;
};

struct Endpoint {
  std::string Public_dns;
  RecordList<TargetUrl> Target_urls;
  std::optional<UAA> Uaa;
  std::optional<DistributionForwarder> Distribution_forwarder;
  std::optional<CertMap> Cert_map;
  std::optional<RequestTransformer> Request_tranformer;
  std::optional<ResponseTransformer> Response_transformer;
  TextList Exempt_uri;
  std::optional<RateLimit> Rate_limit;
};

struct UserSpaceIdFiled {
  TextList Header;
  TextList Body;
  TextList Cookie;
  TextList Query;
};

struct UserTokenField {
  TextList Cookie;
};

struct Request {
  TextList Header;
  TextList Form;
};

struct Sub {
  std::string Src;
  std::string Dst;
};

struct Response {
  TextList Header;
  RecordList<Sub> Subs;
};

// The request part is held by value: it exists whenever the secrets do.
struct Secrets {
  profile::Request Request;
  std::optional<profile::Response> Response;
};

struct CadfRule {
  std::string Rule;
  std::string Resource;
  std::string Value;
  std::optional<UserSpaceIdFiled> User_space_id_field;
  std::optional<UserTokenField> User_token_field;
  std::optional<profile::Secrets> Secrets;
  std::string Sample_uri;
};

struct Profile {
  std::string Service_name;
  std::string Space_name;
  std::string Org_name;
  std::string Service_provider_project_id;
  std::string Deploy_target;
  std::string Deploy_region;
  RecordList<Endpoint> Endpoints;
  RecordList<CadfRule> Cadf_rules;
};

// Reads the YAML form: keys match exactly, any scalar stands for a text.
// The error names the line and the offending key.
[[nodiscard]] std::expected<Profile, std::string> ReadYaml(std::string_view text);

// Reads the JSON form: a key matches its member regardless of letter case
// when no member has exactly that key; texts must be JSON strings. The error
// names the offending key, or the line and column of a syntax error.
[[nodiscard]] std::expected<Profile, std::string> ReadJson(std::string_view text);

// One line per member that fails its rules, in document order; empty when
// the profile is valid. Each line reads
// "Key: '<path>' Error:Field validation for '<field>' failed on the '<rule>' tag".
std::vector<std::string> Validate(const Profile& p);

// The JSON form: members in record order, empty members left out, four-space
// indentation, no line feed after the closing brace.
std::string WriteJson(const Profile& p);

}  // namespace ob::profile
